// XMLStackException: the one error of the XML builder.
//
// Raised for misuse of the builder (a child under a node that takes none, a
// pop from an empty document, a duplicate or missing attribute, a value on a
// node kind that has none). The failing call leaves the document as it was.
#pragma once

#include <exception>
#include <string>

class XMLStackException : public std::exception {
 public:
  explicit XMLStackException(std::string message) : message(std::move(message)) {}
  const char* what() const noexcept override { return message.c_str(); }

  std::string message;
};
