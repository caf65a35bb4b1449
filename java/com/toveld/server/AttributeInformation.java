package com.toveld.server;

import java.io.Serializable;

/** One attribute of a collection. */
public class AttributeInformation implements Serializable {
  private static final long serialVersionUID = 1L;
  public String name;
  public String searchName;
  /** 0 string, 1 integer, 2 time. */
  public int type;
  public boolean searchable;
  public boolean sortable;
  public boolean returnedWithResults;
  public boolean tokenized;
  /** The attribute's dimension number. */
  public int topicId;

  public AttributeInformation() {}
}
