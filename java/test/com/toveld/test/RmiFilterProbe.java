package com.toveld.test;

import com.toveld.server.Collection;
import com.toveld.server.CollectionManager;
import java.rmi.registry.LocateRegistry;
import java.sql.Timestamp;
import java.util.Date;

/**
 * RmiFilterProbe HOST REGISTRY_PORT COLLECTION FOLDER: sends a server's collection the same
 * call twice, once with a java.util.Date and once with a java.sql.Timestamp (a JDK subclass the
 * server's call filter does not admit), and prints how each went: "date <result>" or
 * "date refused <exception>", then the same for "timestamp". Then asks it to delete the
 * partitions of 1,000,000 ids (the longest array a call may hold; the collection refuses to
 * delete its first partition) and of 1,000,001 ids, and prints "ids ..." and "more ids ..." in
 * the same way.
 */
public final class RmiFilterProbe {
  private RmiFilterProbe() {}

  public static void main(String[] args) throws Exception {
    CollectionManager manager =
        (CollectionManager) LocateRegistry.getRegistry(args[0], Integer.parseInt(args[1]))
            .lookup("ToveldCollectionManager");
    Collection collection = manager.createCollection(args[2], "");
    try {
      send(collection, "date", new Date(0), args[3] + "/date.delta");
      send(collection, "timestamp", new Timestamp(0), args[3] + "/timestamp.delta");
      deletePartitions(collection, "ids", new int[1_000_000]);
      deletePartitions(collection, "more ids", new int[1_000_001]);
    } finally {
      collection.release();
      manager.deleteCollection(args[2]);
    }
  }

  private static void send(Collection collection, String label, Date since, String path) {
    try {
      System.out.println(label + " " + collection.buildCollectionDelta(since, path));
    } catch (Exception e) {
      System.out.println(label + " refused " + rootCause(e));
    }
  }

  private static void deletePartitions(Collection collection, String label, int[] ids) {
    try {
      collection.deletePartitions(ids, false);
      System.out.println(label + " deleted");
    } catch (Exception e) {
      System.out.println(label + " refused " + rootCause(e));
    }
  }

  /** The innermost cause of `e`, `e` itself when it has none. */
  static Throwable rootCause(Throwable e) {
    Throwable cause = e;
    while (cause.getCause() != null) {
      cause = cause.getCause();
    }
    return cause;
  }
}
