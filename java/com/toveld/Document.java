package com.toveld;

/**
 * A document with text and fields, made by a Java crawler and handed to {@link
 * CustomCrawler#addDocument}. Errors as {@link DocumentBase} says.
 */
public class Document extends DocumentBase {
  /** An empty document: no text, fields or attributes, language 0. */
  public Document() {}

  /** The document's text. */
  public native String getText();

  /** Sets the document's text, the words it is found by. */
  public native void setText(String text);

  /** The length of the text, in UTF-16 units. */
  public native int getTextLength();

  /**
   * Names the stretch of the text from {@code start} to {@code end} (UTF-16 units) a field, which a
   * query's {@code NAME:...} searches inside.
   */
  public native void addField(String name, int start, int end);

  /** The number of fields added. */
  public native int getNumberOfFields();

  /**
   * Checks that field {@code index} exists; its values are not handed back through the arguments.
   * Fails with "Field index N is outside the document's M fields".
   */
  public native void getField(int index, String name, Integer start, Integer end);
}
