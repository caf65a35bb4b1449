package com.toveld.tomcat;

import java.io.File;
import java.net.InetAddress;
import java.util.logging.Level;
import java.util.logging.Logger;
import org.apache.catalina.Context;
import org.apache.catalina.LifecycleException;
import org.apache.catalina.connector.Connector;
import org.apache.catalina.core.StandardEngine;
import org.apache.catalina.core.StandardHost;
import org.apache.catalina.core.StandardService;
import org.apache.catalina.startup.Tomcat;

/**
 * The server's embedded web container: one Tomcat whose applications each have a service of
 * their own, with one connector on the application's port and the application at its root.
 */
public final class EmbeddedWebContainer {
  /** The context parameter that tells an application the RMI registry's port. */
  public static final String REGISTRY_PORT_PARAMETER = "toveld.rmiRegistryPort";

  private static Tomcat tomcat;
  // java.util.logging keeps loggers weakly: this one holds the level set.
  private static Logger containerLogger;

  private EmbeddedWebContainer() {}

  /** Starts the container, with its files under the web container's home. */
  public static synchronized void initialize(String root, int logLevel, String authentication)
      throws LifecycleException {
    if (tomcat != null) {
      throw new IllegalStateException("The web container runs already");
    }
    containerLogger = Logger.getLogger("org.apache");
    containerLogger.setLevel(logLevel <= 0 ? Level.WARNING : logLevel == 1 ? Level.INFO : Level.FINE);
    String home = System.getProperty("catalina.home", new File(root, "Tomcat").getPath());
    Tomcat container = new Tomcat();
    container.setBaseDir(home);
    container.getServer();
    container.start();
    tomcat = container;
  }

  /**
   * Serves the application in {@code root} on {@code port}, listening on {@code address} only.
   * A secure application needs a key store, which the server's settings do not give: it is
   * refused.
   */
  public static synchronized void addApplication(
      int port, boolean secure, int registryPort, String root, String name, InetAddress address)
      throws LifecycleException {
    if (tomcat == null) {
      throw new IllegalStateException("The web container is not running");
    }
    if (secure) {
      throw new IllegalArgumentException(
          "The secure application " + name + " needs a key store, which server.xml does not configure");
    }
    StandardService service = new StandardService();
    service.setName(name);
    Connector connector = new Connector("HTTP/1.1");
    connector.setPort(port);
    connector.setProperty("address", address.getHostAddress());
    connector.setThrowOnFailure(true);
    service.addConnector(connector);
    StandardEngine engine = new StandardEngine();
    engine.setName(name);
    engine.setDefaultHost("localhost");
    StandardHost host = new StandardHost();
    host.setName("localhost");
    host.setAppBase(root);
    engine.addChild(host);
    service.setContainer(engine);
    try {
      tomcat.getServer().addService(service);
      if (!connector.getState().isAvailable()) {
        throw new LifecycleException("The connector on port " + port + " did not start");
      }
    } catch (RuntimeException | LifecycleException e) {
      tomcat.getServer().removeService(service);
      throw e;
    }
    Context context = tomcat.addWebapp(host, "", new File(root).getAbsolutePath());
    context.addParameter(REGISTRY_PORT_PARAMETER, Integer.toString(registryPort));
  }
}
