package com.toveld;

import java.io.File;
import java.io.FileNotFoundException;
import java.lang.reflect.InvocationTargetException;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.jar.JarFile;

/**
 * The server's services for Java extensions (crawlers and search filters running in the server),
 * and its entry point for making their objects. The natives throw {@link
 * com.toveld.server.ServerException} (though they do not declare it) with the server's message.
 */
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

  /**
   * Writes the text as one line of the server's general log, {@code logs/Toveld.log}: its control
   * characters are written percent-encoded (a line feed as "%0A").
   */
  public static native void outputToGeneralLog(String text);

  /**
   * Writes the text at the level to the log of the collection whose crawl runs on the
   * calling thread, when the collection's log level is at least that; nothing on other threads.
   * As one line, as {@link #outputToGeneralLog} writes it.
   */
  public static native void outputToLog(int level, String text);

  /**
   * The file parsed by the parser that {@code conf/parsers.xml} gives its extension, in the
   * encoding and language given (<a href="server/doc-files/codes.html">numeric codes</a>); null
   * when it cannot be parsed.
   */
  public static native DocumentBase parseDocument(int characterEncoding, String fileName, int language);

  /**
   * The bytes parsed by the parser of the MIME type, in the encoding and language given; null when
   * they cannot be parsed. The encoding is a default, as {@link
   * com.toveld.CustomCrawler#parseDocument(byte[], int, String, int)} says.
   */
  public static native DocumentBase parseDocument(byte[] data, int characterEncoding, String mimeType, int language);
}
