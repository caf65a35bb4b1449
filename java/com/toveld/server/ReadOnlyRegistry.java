package com.toveld.server;

import java.rmi.AccessException;
import java.rmi.Remote;
import java.rmi.RemoteException;
import java.rmi.server.RMIServerSocketFactory;
import java.util.Map;
import sun.rmi.registry.RegistryImpl;

/**
 * The server's RMI registry: it answers lookups and lists of the names the server bound as it
 * made it, and refuses every bind, rebind and unbind, from any client, local or not. The JDK's
 * own registry takes them from any process of the machine, which could then unbind the
 * collection manager or put an object of its own in its place for every client and web
 * application. The JDK has no public way to make such a registry: this is its own registry made
 * read-only, as its JMX agent makes it, which needs the VM to export sun.rmi.registry to the
 * server's classes (the server's VM options) and javac to be told so (java/CMakeLists.txt).
 */
final class ReadOnlyRegistry extends RegistryImpl {
  private static final long serialVersionUID = 1L;

  /** Serves {@code names} on {@code port}, listening on the sockets of {@code sockets}. */
  ReadOnlyRegistry(int port, RMIServerSocketFactory sockets, Map<String, Remote> names) throws RemoteException {
    super(port, null, sockets);
    for (Map.Entry<String, Remote> name : names.entrySet()) {
      super.rebind(name.getKey(), name.getValue());
    }
  }

  @Override
  public void bind(String name, Remote object) throws AccessException {
    throw refused("bind", name);
  }

  @Override
  public void rebind(String name, Remote object) throws AccessException {
    throw refused("rebind", name);
  }

  @Override
  public void unbind(String name) throws AccessException {
    throw refused("unbind", name);
  }

  private static AccessException refused(String operation, String name) {
    return new AccessException(
        "The server's registry serves lookups only: " + operation + " of \"" + name + "\" is refused");
  }
}
