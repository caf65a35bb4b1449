package com.toveld.server;

import java.io.UncheckedIOException;
import java.net.InetAddress;
import java.rmi.Remote;
import java.rmi.RemoteException;
import java.rmi.server.UnicastRemoteObject;

/**
 * How the server's objects are exported to RMI clients once the server is published: on one
 * port, listening on the published address only, with the calls' arguments filtered. Until
 * then nothing is exported (objects made in a VM without RMI stay local).
 */
final class RmiPublication {
  private static volatile RmiPublication current;

  private final InetAddress address;
  private final int port;
  private final BoundServerSocketFactory sockets;
  private final RmiCallFilter filter = new RmiCallFilter();

  private RmiPublication(InetAddress address, int port) {
    this.address = address;
    this.port = port;
    this.sockets = new BoundServerSocketFactory(address);
  }

  /** Publishes the objects made from now on at {@code address}, on {@code port}. */
  static synchronized void start(InetAddress address, int port) {
    current = new RmiPublication(address, port);
  }

  /** The published address; null before {@link #start}. */
  static InetAddress address() {
    RmiPublication publication = current;
    return publication == null ? null : publication.address;
  }

  /** Exports {@code object} when the server is published; returns it either way. */
  static <T extends Remote> T exportIfPublished(T object) {
    RmiPublication publication = current;
    if (publication != null) {
      try {
        UnicastRemoteObject.exportObject(object, publication.port, null, publication.sockets, publication.filter);
      } catch (RemoteException e) {
        throw new UncheckedIOException(e);
      }
    }
    return object;
  }

  static BoundServerSocketFactory sockets() {
    return current.sockets;
  }
}
