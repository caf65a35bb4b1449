package com.toveld.test;

/** A class that can be made but is no search filter. */
public final class NotAFilter {
  public boolean allowDocument(int document) {
    return true;
  }
}
