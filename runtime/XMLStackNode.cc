/*
 * Supplies the default behaviour of builder nodes: refuse attributes, values and children, and
 * write nothing on closing. The typed value overloads all end in the virtual string overload, so a
 * node kind that overrides just that one accepts numbers and characters too, and one that does not
 * throws for each of them.
 */
#include "runtime/XMLStackNode.h"

#include "runtime/Format.h"
#include "runtime/XMLStackException.h"

XMLStackAttribute* XMLStackNode<char>::AddAttribute(const std::string&, const std::string&) {
  throw XMLStackException("ERROR: Node type does not support attributes.");
}

XMLStackAttribute* XMLStackNode<char>::GetAttribute(const std::string&) {
  throw XMLStackException("ERROR: Node type does not support attributes.");
}

bool XMLStackNode<char>::HasAttribute(const std::string&) {
  throw XMLStackException("ERROR: Node type does not support attributes.");
}

void XMLStackNode<char>::SetValue(float value, int precision) {
  SetValue(static_cast<double>(value), precision);
}

void XMLStackNode<char>::SetValue(double value, int precision) {
  // Precision 2 turns 3.14159 into "3.14".
  SetValue(Toveld::Format("%.*f", precision, value));
}

void XMLStackNode<char>::SetValue(char value) { SetValue(std::string(1, value)); }
void XMLStackNode<char>::SetValue(signed char value) { SetValue(static_cast<char>(value)); }
// An unsigned char of 65 gives the letter A, whereas an unsigned short of 65 gives the digits
// "65".
void XMLStackNode<char>::SetValue(unsigned char value) { SetValue(static_cast<char>(value)); }
void XMLStackNode<char>::SetValue(short value) { SetValue(std::to_string(value)); }
void XMLStackNode<char>::SetValue(unsigned short value) { SetValue(std::to_string(value)); }
void XMLStackNode<char>::SetValue(int value) { SetValue(std::to_string(value)); }
void XMLStackNode<char>::SetValue(unsigned int value) { SetValue(std::to_string(value)); }
void XMLStackNode<char>::SetValue(long value) { SetValue(std::to_string(value)); }
void XMLStackNode<char>::SetValue(unsigned long value) { SetValue(std::to_string(value)); }

void XMLStackNode<char>::SetValue(const std::string&) {
  throw XMLStackException("ERROR: setValue() not implemented for this node type");
}

bool XMLStackNode<char>::CanHaveChildren() { return false; }

// Attributes keep this empty version, because their element writes them.
void XMLStackNode<char>::Close() {}
