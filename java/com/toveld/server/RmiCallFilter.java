package com.toveld.server;

import java.io.ObjectInputFilter;
import java.util.Date;
import java.util.Set;

/**
 * What a Java client may send in a call: the server's own classes and the JDK types their
 * methods take (strings, numbers, dates, arrays of these). Every other class is refused before
 * it is made, so a call cannot make the server build objects of its choosing. A call is also
 * bounded in size: no array may be longer than {@link #MAX_ARRAY_LENGTH}, no object nested
 * deeper than {@link #MAX_DEPTH}, and no call may read more than {@link #MAX_REFERENCES} objects
 * (back references included), so that a few bytes cannot ask the server for gigabytes.
 */
final class RmiCallFilter implements ObjectInputFilter {
  /** The longest array a call may hold: more than any list a client hands over. */
  static final long MAX_ARRAY_LENGTH = 1_000_000;
  /**
   * How deep objects may nest: the server's records hold strings and arrays of them, a few
   * levels under the call's own.
   */
  static final long MAX_DEPTH = 20;
  /** The objects one call may read: two full-length arrays of strings with room to spare. */
  static final long MAX_REFERENCES = 4 * MAX_ARRAY_LENGTH;

  private static final String SERVER_PACKAGE = "com.toveld.server";
  // Object stands for the Object[] of JavaCrawler.setParameterValues; its elements are checked
  // one by one, and no plain Object can be read from a stream.
  private static final Set<Class<?>> JDK_TYPES =
      Set.of(String.class, Number.class, Integer.class, Boolean.class, Date.class, Object.class);

  @Override
  public Status checkInput(FilterInfo info) {
    if (info.arrayLength() > MAX_ARRAY_LENGTH
        || info.depth() > MAX_DEPTH
        || info.references() > MAX_REFERENCES) {
      return Status.REJECTED;
    }
    Class<?> type = info.serialClass();
    if (type == null) {
      return Status.UNDECIDED;
    }
    while (type.isArray()) {
      type = type.getComponentType();
    }
    if (type.isPrimitive() || JDK_TYPES.contains(type) || type.getPackageName().equals(SERVER_PACKAGE)) {
      return Status.ALLOWED;
    }
    return Status.REJECTED;
  }
}
