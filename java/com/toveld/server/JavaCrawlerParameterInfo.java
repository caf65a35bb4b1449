package com.toveld.server;

import java.io.Serializable;

/** One parameter a Java crawler offers its clients. */
public class JavaCrawlerParameterInfo implements Serializable {
  private static final long serialVersionUID = 1L;
  /** The name {@link JavaCrawler#setParameterValues} takes. */
  public String name;
  /** A name to show. */
  public String displayName;
  /** The kind of value, as the crawler's class defines it. */
  public int type;
  /** The current value. */
  public String value;

  /** An empty parameter. */
  public JavaCrawlerParameterInfo() {}

  /** A parameter with its fields. */
  public JavaCrawlerParameterInfo(String name, String displayName, int type, String value) {
    this.name = name;
    this.displayName = displayName;
    this.type = type;
    this.value = value;
  }
}
