package com.toveld.server;

/** A failure of the server, with the server's message. */
public class ServerException extends Exception {
  private static final long serialVersionUID = 1L;

  public ServerException(String message) {
    super(message);
  }
}
