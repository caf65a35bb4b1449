package com.toveld.server;

/** A failure the server reports, with its message (from the server's message catalogue). */
public class ServerException extends Exception {
  private static final long serialVersionUID = 1L;

  /** A failure with the message. */
  public ServerException(String message) {
    super(message);
  }
}
