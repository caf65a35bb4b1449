package com.toveld;

import java.util.Date;

/**
 * A document made in Java: its language and attributes ({@link Document} adds text and fields),
 * or a parsed file that {@link CustomCrawler#parseDocument} gives. Its native document is made by
 * the first native call; once a collection accepts the document, the object starts a new empty
 * one on its next call.
 *
 * <p>Errors: the natives throw {@link com.toveld.server.ServerException} (though they do not
 * declare it) with the server's message, such as "Null argument passed to
 * DocumentBase.addAttribute" for a null date.
 */
public class DocumentBase {
  /** Owned by the server: the address of the native document, 0 for none. */
  private long peer;

  /** An empty document. */
  public DocumentBase() {}

  /** The document's language (<a href="server/doc-files/codes.html#languages">languages</a>). */
  public native int getLanguage();

  /** Sets the language the document's text is cut, stemmed and indexed in. */
  public native void setLanguage(int language);

  /**
   * Appends a string value under the lower-cased name; the collection keeps only attributes it
   * defines ("__url" it needs, "__title" is the title, "__context" the search filters' context).
   */
  public native void addAttribute(String name, String value);

  /** Appends an integer value under the lower-cased name. */
  public native void addAttribute(String name, int value);

  /** Appends a time value under the lower-cased name; fails for a null date. */
  public native void addAttribute(String name, Date value);

  /** The value of the first attribute stored under exactly {@code name}; null when none. */
  public native String getAttribute(String name);

  /** Frees a native document that no collection took. */
  @Override
  @SuppressWarnings({"deprecation", "removal"})
  protected native void finalize();
}
