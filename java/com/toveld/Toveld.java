package com.toveld;

import java.io.File;
import java.net.URL;
import java.net.URLClassLoader;

/** The server's entry points for native code, and its services for Java extensions. */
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

  /** Writes the text as one line of the server's general log. */
  public static native void outputToGeneralLog(String text);

  /** Writes the text at the level to the log of the calling thread's work (nothing on other threads). */
  public static native void outputToLog(int level, String text);

  /** The file parsed by the parser of its extension's MIME type; null when it cannot be parsed. */
  public static native DocumentBase parseDocument(int characterEncoding, String fileName, int language);

  /** The bytes parsed by the parser of the MIME type; null when they cannot be parsed. */
  public static native DocumentBase parseDocument(byte[] data, int characterEncoding, String mimeType, int language);
}
