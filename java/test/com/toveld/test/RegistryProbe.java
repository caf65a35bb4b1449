package com.toveld.test;

import com.toveld.server.CollectionManager;
import java.rmi.Remote;
import java.rmi.registry.LocateRegistry;
import java.rmi.registry.Registry;
import java.util.Arrays;

/**
 * RegistryProbe HOST REGISTRY_PORT: tries, as any client on the machine could, to unbind the
 * server's collection manager, to rebind its name to the server object and to bind a name of
 * its own, and prints how each went ("unbind refused <the innermost exception>" or "unbind
 * done"), then the registry's names in order ("names ...") and whether the collection manager
 * still answers under its name ("manager answers N collections").
 */
public final class RegistryProbe {
  private RegistryProbe() {}

  public static void main(String[] args) throws Exception {
    Registry registry = LocateRegistry.getRegistry(args[0], Integer.parseInt(args[1]));
    Remote server = registry.lookup("ToveldServer");
    attempt("unbind", () -> registry.unbind("ToveldCollectionManager"));
    attempt("rebind", () -> registry.rebind("ToveldCollectionManager", server));
    attempt("bind", () -> registry.bind("Intruder", server));
    String[] names = registry.list();
    Arrays.sort(names);
    System.out.println("names " + String.join(" ", names));
    CollectionManager manager = (CollectionManager) registry.lookup("ToveldCollectionManager");
    System.out.println("manager answers " + manager.getNumberOfCollections() + " collections");
  }

  private interface Change {
    void run() throws Exception;
  }

  private static void attempt(String label, Change change) {
    try {
      change.run();
      System.out.println(label + " done");
    } catch (Exception e) {
      System.out.println(label + " refused " + RmiFilterProbe.rootCause(e));
    }
  }
}
