package com.toveld.server;

import java.net.InetAddress;
import java.rmi.Remote;
import java.rmi.RemoteException;
import java.rmi.registry.Registry;
import java.util.LinkedHashMap;
import java.util.Map;

/** Publishes the collection manager and the server to Java clients over RMI. */
public final class Startup {
  /** The registry name of the collection manager. */
  public static final String COLLECTION_MANAGER_NAME = "ToveldCollectionManager";
  /** The registry name of the server. */
  public static final String SERVER_NAME = "ToveldServer";

  // The registry holds only stubs: these keep the exported objects alive.
  private static Registry registry;
  private static CollectionManagerImpl manager;
  private static ServerImpl server;

  private Startup() {}

  /**
   * Exports the collection manager and the server on {@code codeBasePort} and starts the
   * registry on {@code registryPort} with their names, all listening on {@code machineName}'s
   * address only (the loopback address when it is empty), which is also the host name their
   * stubs carry. The registry takes no other name from anyone ({@link ReadOnlyRegistry}).
   * Collections handed out later are exported the same way.
   */
  public static synchronized CollectionManagerImpl registerToRegistry(
      String machineName, int registryPort, int codeBasePort, String classPath) throws RemoteException {
    String host = machineName == null || machineName.isEmpty() ? "127.0.0.1" : machineName;
    InetAddress address;
    try {
      address = InetAddress.getByName(host);
    } catch (java.net.UnknownHostException e) {
      throw new RemoteException("Unknown RMI machine name " + host, e);
    }
    System.setProperty("java.rmi.server.hostname", host);
    RmiPublication.start(address, codeBasePort);
    CollectionManagerImpl newManager = RmiPublication.exportIfPublished(new CollectionManagerImpl());
    ServerImpl newServer = RmiPublication.exportIfPublished(new ServerImpl());
    Map<String, Remote> names = new LinkedHashMap<>();
    names.put(COLLECTION_MANAGER_NAME, newManager);
    names.put(SERVER_NAME, newServer);
    Registry created = new ReadOnlyRegistry(registryPort, RmiPublication.sockets(), names);
    registry = created;
    manager = newManager;
    server = newServer;
    return manager;
  }
}
