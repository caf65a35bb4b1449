package com.toveld.server;

import java.io.Serializable;

/** One collection's line of the collection manager's status list. */
public class CollectionInfo implements Serializable {
  private static final long serialVersionUID = 1L;
  /** 0 in use, 1 closed, 2 close pending, 3 disabled, 4 disable pending (<a href="doc-files/codes.html#collection-status">collection status</a>). */
  public int collectionStatus;
  /** The collection's name. */
  public String collectionName;
  /** The collection's description. */
  public String collectionDescripton;

  /** An empty line. */
  public CollectionInfo() {}
}
