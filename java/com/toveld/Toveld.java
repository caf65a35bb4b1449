package com.toveld;

import java.io.File;
import java.io.FileNotFoundException;
import java.lang.reflect.InvocationTargetException;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.jar.JarFile;

/** The server's entry points for native code, and its services for Java extensions. */
public final class Toveld {
  private Toveld() {}

  /**
   * A new object of the class {@code className} loaded from the jar at
   * {@code jarPath} through a class loader of its own (whose parent is the
   * server's loader, so the classes it implements are the server's), made
   * with its public no-argument constructor. Throws what kept it from being
   * made, so that the server can tell why: FileNotFoundException for a jar
   * that is not there, ZipException (or another IOException) for a jar that
   * cannot be read, ClassNotFoundException, a LinkageError for a class that
   * cannot be loaded, the constructor's own exception.
   */
  public static Object getObjectFromClass(String jarPath, String className) throws Exception {
    File file = new File(jarPath);
    if (!file.isFile()) {
      throw new FileNotFoundException(jarPath + " is not a file");
    }
    // Opened only to read its directory: a damaged jar says so here.
    new JarFile(file).close();
    ClassLoader loader = new URLClassLoader(new URL[] {file.toURI().toURL()}, Toveld.class.getClassLoader());
    try {
      return Class.forName(className, true, loader).getConstructor().newInstance();
    } catch (InvocationTargetException e) {
      throw e.getCause() instanceof Exception ? (Exception) e.getCause() : e;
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
