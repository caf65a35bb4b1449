package com.toveld.tomcat;

import java.io.File;
import java.io.IOException;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.ServerSocket;
import java.util.logging.Handler;
import java.util.logging.Level;
import java.util.logging.LogRecord;
import java.util.logging.Logger;
import java.util.logging.SimpleFormatter;
import org.apache.catalina.Context;
import org.apache.catalina.Lifecycle;
import org.apache.catalina.LifecycleEvent;
import org.apache.catalina.LifecycleException;
import org.apache.catalina.connector.Connector;
import org.apache.catalina.connector.Request;
import org.apache.catalina.connector.Response;
import org.apache.catalina.core.StandardEngine;
import org.apache.catalina.core.StandardHost;
import org.apache.catalina.core.StandardContext;
import org.apache.catalina.core.StandardService;
import org.apache.catalina.startup.ContextConfig;
import org.apache.catalina.startup.Tomcat;
import org.apache.catalina.valves.ErrorReportValve;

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
    // The container's own service serves nothing, but it gets its engine with
    // the default host before it starts: made later (Tomcat makes them for
    // an application whose folder it cannot read) the engine started without
    // its host, and the container logged it as an error.
    withQuietErrorPages((StandardHost) container.getHost());
    container.start();
    tomcat = container;
  }

  /**
   * Serves the application in {@code root} on {@code port}, listening on {@code address} only,
   * with the context parameter {@link #REGISTRY_PORT_PARAMETER} set to {@code registryPort}
   * before the application starts. A secure application needs a key store, which the server's
   * settings do not give: it is refused, and so is a port that is no port (1 to 65535). An application that does not start (its connector
   * cannot listen, its root or web.xml cannot be read, a servlet it starts fails) is removed
   * with its connector, which lets its port go, and the exception says why: what the system or
   * the container threw, or else the first error the container logged meanwhile, each with its
   * innermost cause.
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
    // Port 0 would listen where the system picks, which no client knows.
    if (port < 1 || port > 65535) {
      throw new IllegalArgumentException(
          "The port " + port + " of the application " + name + " is not a port (a number from 1 to 65535)");
    }
    // The container tells only that a connector did not start: the system
    // tells why it cannot listen.
    try (ServerSocket probe = new ServerSocket()) {
      probe.bind(new InetSocketAddress(address, port));
    } catch (IOException e) {
      throw new LifecycleException("The connector on port " + port + " cannot listen: " + e, e);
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
    withQuietErrorPages(host);
    engine.addChild(host);
    service.setContainer(engine);
    ErrorRecorder errors = new ErrorRecorder();
    containerLogger.addHandler(errors);
    try {
      tomcat.getServer().addService(service);
      if (!connector.getState().isAvailable()) {
        throw new LifecycleException(errors.describe("The connector on port " + port + " did not start", null));
      }
      String failed = "The application " + name + " did not start";
      Context context;
      try {
        context = tomcat.addWebapp(host, "", new File(root).getAbsolutePath(), new ContextConfig() {
          @Override
          public void lifecycleEvent(LifecycleEvent event) {
            if (Lifecycle.BEFORE_START_EVENT.equals(event.getType())) {
              StandardContext starting = (StandardContext) event.getLifecycle();
              // The application reads its parameters as it starts.
              starting.addParameter(REGISTRY_PORT_PARAMETER, Integer.toString(registryPort));
              // A servlet that fails to start with it leaves nothing to serve.
              starting.setFailCtxIfServletStartFails(true);
            }
            super.lifecycleEvent(event);
          }
        });
      } catch (RuntimeException e) {
        throw new LifecycleException(errors.describe(failed, e), e);
      }
      if (!context.getState().isAvailable()) {
        throw new LifecycleException(errors.describe(failed, null));
      }
    } catch (RuntimeException | LifecycleException e) {
      tomcat.getServer().removeService(service);
      try {
        // Stopping leaves the port bound: only its destruction lets it go.
        service.destroy();
      } catch (LifecycleException destroyFailure) {
        e.addSuppressed(destroyFailure);
      }
      throw e;
    } finally {
      containerLogger.removeHandler(errors);
    }
  }

  /** Gives the host {@link StatusErrorPages} in place of its default error pages. */
  private static void withQuietErrorPages(StandardHost host) {
    host.setErrorReportValveClass(StatusErrorPages.class.getName());
    host.getPipeline().addValve(new StatusErrorPages());
  }

  /**
   * Error pages that give the status, its description and the message an application sent with
   * it, and nothing of the container: neither its name and version nor an exception's message
   * or stack trace (a request line the container cannot parse, a servlet that threw) reaches a
   * client; they stay in logs/Java.log.
   */
  public static final class StatusErrorPages extends ErrorReportValve {
    public StatusErrorPages() {
      setShowServerInfo(false);
    }

    @Override
    protected void report(Request request, Response response, Throwable throwable) {
      super.report(request, response, null);
    }
  }

  /** Keeps the first error the container logs while it adds an application. */
  private static final class ErrorRecorder extends Handler {
    private final SimpleFormatter formatter = new SimpleFormatter();
    private LogRecord first;

    @Override
    public synchronized void publish(LogRecord record) {
      if (first == null && record.getLevel().intValue() >= Level.SEVERE.intValue()) {
        first = record;
      }
    }

    @Override
    public void flush() {}

    @Override
    public void close() {}

    /**
     * {@code what}, then why: the innermost cause of {@code thrown} when it is not null, otherwise
     * what the first error said and its innermost cause.
     */
    synchronized String describe(String what, Throwable thrown) {
      StringBuilder text = new StringBuilder(what);
      Throwable cause = thrown;
      if (cause == null && first != null) {
        text.append(": ").append(formatter.formatMessage(first));
        cause = first.getThrown();
      }
      while (cause != null && cause.getCause() != null && cause.getCause() != cause) {
        cause = cause.getCause();
      }
      if (cause != null) {
        text.append(": ").append(cause);
      }
      return text.toString();
    }
  }
}
