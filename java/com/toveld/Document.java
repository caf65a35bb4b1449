package com.toveld;

/** A document with text and fields. */
public class Document extends DocumentBase {
  public Document() {}

  public native String getText();

  public native void setText(String text);

  public native int getTextLength();

  /** A field from {@code start} to {@code end} of the text. */
  public native void addField(String name, int start, int end);

  public native int getNumberOfFields();

  /** Checks that field {@code index} exists; its values are not handed back through the arguments. */
  public native void getField(int index, String name, Integer start, Integer end);
}
