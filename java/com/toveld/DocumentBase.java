package com.toveld;

import java.util.Date;

/**
 * A document made in Java. Its native document is made by the first native
 * call; once a collection accepts the document, the object starts a new
 * empty one on its next call.
 */
public class DocumentBase {
  /** Owned by the server: the address of the native document, 0 for none. */
  private long peer;

  public native int getLanguage();

  public native void setLanguage(int language);

  /** Appends the pair under the lower-cased name. */
  public native void addAttribute(String name, String value);

  public native void addAttribute(String name, int value);

  public native void addAttribute(String name, Date value);

  /** The value of the first attribute stored under exactly {@code name}; null when none. */
  public native String getAttribute(String name);

  /** Frees a native document that no collection took. */
  @Override
  @SuppressWarnings({"deprecation", "removal"})
  protected native void finalize();
}
