package com.toveld.test;

import com.toveld.SearchFilter;

/**
 * Keeps the documents that the context divides (every document until a
 * context is set). A negative context or document throws, as a faulty
 * filter would.
 */
public final class ModuloFilter implements SearchFilter {
  private volatile int context = 1;

  @Override
  public void setFilterContext(int context) {
    if (context < 0) {
      throw new IllegalArgumentException("negative context " + context);
    }
    this.context = context;
  }

  @Override
  public boolean allowDocument(int document) {
    if (document < 0) {
      throw new IllegalStateException("negative document " + document);
    }
    return document % context == 0;
  }
}
