package com.toveld;

import java.io.File;
import java.net.URL;
import java.net.URLClassLoader;

/** The server's entry points for native code. */
public final class Toveld {
  private Toveld() {}

  /**
   * A new object of the class {@code className} loaded from the jar at
   * {@code jarPath} through a class loader of its own (whose parent is the
   * server's loader, so the classes it implements are the server's), made
   * with its public no-argument constructor; null when the jar, the class or
   * the object cannot be had.
   */
  public static Object getObjectFromClass(String jarPath, String className) {
    try {
      URL jar = new File(jarPath).toURI().toURL();
      ClassLoader loader = new URLClassLoader(new URL[] {jar}, Toveld.class.getClassLoader());
      return Class.forName(className, true, loader).getConstructor().newInstance();
    } catch (Exception | LinkageError e) {
      return null;
    }
  }
}
