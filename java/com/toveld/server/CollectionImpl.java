package com.toveld.server;

/** A collection, all given by native code through the cell in {@code peer}. */
public class CollectionImpl implements Collection {
  /** The server's cell for this object; 0 once released. */
  private long peer;

  public CollectionImpl() {}

  @Override
  public native String getName() throws ServerException;

  @Override
  public native void release();
}
