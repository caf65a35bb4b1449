package com.toveld.server;

import java.io.ObjectInputFilter;
import java.util.Date;
import java.util.Set;

/**
 * What a Java client may send in a call: the server's own classes and the JDK types their
 * methods take (strings, numbers, dates, arrays of these). Every other class is refused before
 * it is made, so a call cannot make the server build objects of its choosing.
 */
final class RmiCallFilter implements ObjectInputFilter {
  private static final String SERVER_PACKAGE = "com.toveld.server";
  // Object stands for the Object[] of JavaCrawler.setParameterValues; its elements are checked
  // one by one, and no plain Object can be read from a stream.
  private static final Set<Class<?>> JDK_TYPES =
      Set.of(String.class, Number.class, Integer.class, Boolean.class, Date.class, Object.class);

  @Override
  public Status checkInput(FilterInfo info) {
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
