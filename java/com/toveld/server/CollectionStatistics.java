package com.toveld.server;

import java.io.Serializable;

/** Statistics of a collection; the server reports none yet. */
public class CollectionStatistics implements Serializable {
  private static final long serialVersionUID = 1L;

  public CollectionStatistics() {}
}
