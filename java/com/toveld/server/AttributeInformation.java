package com.toveld.server;

import java.io.Serializable;

/** One attribute of a collection. */
public class AttributeInformation implements Serializable {
  private static final long serialVersionUID = 1L;
  /** The attribute's name. */
  public String name;
  /**
   * The search name given when the attribute was defined (the name when none was), kept and handed
   * back; queries compare the attribute by its {@link #name}.
   */
  public String searchName;
  /** 0 string, 1 integer, 2 time (<a href="doc-files/codes.html#attribute-types">attribute types</a>). */
  public int type;
  /** Whether queries compare it. */
  public boolean searchable;
  /** Whether results can be sorted by it and compared with {@code <} and {@code >}. */
  public boolean sortable;
  /** Whether results carry it. */
  public boolean returnedWithResults;
  /** Whether its values are cut into words. */
  public boolean tokenized;
  /** The attribute's dimension number; 0 when it is not a dimension. */
  public int topicId;

  /** An empty definition. */
  public AttributeInformation() {}
}
