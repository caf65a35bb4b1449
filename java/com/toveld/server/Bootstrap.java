package com.toveld.server;

import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.InetAddress;
import java.nio.charset.StandardCharsets;
import java.util.logging.Handler;
import java.util.logging.Level;
import java.util.logging.Logger;

/**
 * What the server calls while it starts the VM: the output streams, and the embedded web
 * container with its applications. The container lives in the web container's start jar
 * (Tomcat/bin/bootstrap_toveld.jar), found through the class path at run time.
 */
public final class Bootstrap {
  private static final String CONTAINER_CLASS = "com.toveld.tomcat.EmbeddedWebContainer";

  private Bootstrap() {}

  /** Sends standard output and standard error to logs/Java.log under {@code root}. */
  public static void redirectStreams(String root) throws IOException {
    File logs = new File(root, "logs");
    if (!logs.isDirectory() && !logs.mkdirs()) {
      throw new IOException("Can't create " + logs);
    }
    PrintStream stream =
        new PrintStream(new FileOutputStream(new File(logs, "Java.log"), true), true, StandardCharsets.UTF_8);
    System.setOut(stream);
    System.setErr(stream);
  }

  /**
   * Lets {@code logs/Java.log} take what server.xml's LogLevel asks for: from 2 on, the details
   * (FINE records) of the VM's own loggers, and of the web container's, whose level the container
   * sets itself ({@link #initializeEmbededTomcat}), pass the handlers that write the file, which
   * otherwise keep only information lines and above.
   */
  public static void setLogLevel(int logLevel) {
    if (logLevel < 2) {
      return;
    }
    Logger root = Logger.getLogger("");
    root.setLevel(Level.FINE);
    for (Handler handler : root.getHandlers()) {
      handler.setLevel(Level.FINE);
    }
  }

  /** Starts the web container with no application yet. */
  public static void initializeEmbededTomcat(String root, int logLevel, String authentication) throws Exception {
    invoke("initialize", new Class<?>[] {String.class, int.class, String.class}, root, logLevel, authentication);
  }

  /**
   * Serves the application in {@code root} on {@code port}, listening on the address the
   * server is published at (the loopback address when it is not published).
   */
  public static void addApplication(int port, boolean secure, int registryPort, String root, String name)
      throws Exception {
    InetAddress address = RmiPublication.address();
    if (address == null) {
      address = InetAddress.getLoopbackAddress();
    }
    invoke("addApplication",
        new Class<?>[] {int.class, boolean.class, int.class, String.class, String.class, InetAddress.class},
        port, secure, registryPort, root, name, address);
  }

  private static void invoke(String name, Class<?>[] types, Object... arguments) throws Exception {
    Method method = Class.forName(CONTAINER_CLASS).getMethod(name, types);
    try {
      method.invoke(null, arguments);
    } catch (InvocationTargetException e) {
      Throwable cause = e.getCause();
      throw cause instanceof Exception ? (Exception) cause : e;
    }
  }
}
