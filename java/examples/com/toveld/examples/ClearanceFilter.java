package com.toveld.examples;

import com.toveld.SearchFilter;

/**
 * A search filter: a document is found only by searches whose clearance is at least the
 * document's. A document's clearance is its "__context" attribute (0 when it has none), which is
 * what the server hands to {@link #allowDocument}; a search's clearance is the filter context of
 * its query.
 *
 * <p>The server makes one object per search that runs at once and reuses it for later searches:
 * {@link #setFilterContext} comes first in each search, then {@link #allowDocument} from the
 * search's threads, which may call at the same time.
 */
public final class ClearanceFilter implements SearchFilter {
  private volatile int clearance;

  @Override
  public void setFilterContext(int context) {
    clearance = context;
  }

  @Override
  public boolean allowDocument(int document) {
    return document <= clearance;
  }
}
