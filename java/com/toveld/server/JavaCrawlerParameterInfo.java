package com.toveld.server;

import java.io.Serializable;

/** One parameter a Java crawler offers its clients. */
public class JavaCrawlerParameterInfo implements Serializable {
  private static final long serialVersionUID = 1L;
  public String name;
  public String displayName;
  public int type;
  public String value;

  public JavaCrawlerParameterInfo() {}

  public JavaCrawlerParameterInfo(String name, String displayName, int type, String value) {
    this.name = name;
    this.displayName = displayName;
    this.type = type;
    this.value = value;
  }
}
