package com.toveld.test;

import com.toveld.SearchFilter;

/**
 * Keeps every document, each after a sleep of as many milliseconds as its number, as a filter that
 * waits on a slow service would. The system property "com.toveld.test.SleepingFilter" says "in"
 * while a call sleeps and "out" once it is over, so that a test can see where it is.
 */
public final class SleepingFilter implements SearchFilter {
  private static final String WHERE = "com.toveld.test.SleepingFilter";

  @Override
  public void setFilterContext(int context) {}

  @Override
  public boolean allowDocument(int document) {
    System.setProperty(WHERE, "in");
    try {
      Thread.sleep(Math.max(document, 0));
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    } finally {
      System.setProperty(WHERE, "out");
    }
    return true;
  }
}
