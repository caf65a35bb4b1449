package com.toveld.server;

import java.io.IOException;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.rmi.server.RMIServerSocketFactory;

/**
 * Server sockets that listen on one address only, so that the server's RMI listeners are
 * reachable where the administrator published them and nowhere else. Equal factories let RMI
 * share one listener among the objects exported on the same port.
 */
final class BoundServerSocketFactory implements RMIServerSocketFactory {
  private static final int BACKLOG = 50;
  private final InetAddress address;

  BoundServerSocketFactory(InetAddress address) {
    this.address = address;
  }

  @Override
  public ServerSocket createServerSocket(int port) throws IOException {
    return new ServerSocket(port, BACKLOG, address);
  }

  @Override
  public boolean equals(Object other) {
    return other instanceof BoundServerSocketFactory
        && ((BoundServerSocketFactory) other).address.equals(address);
  }

  @Override
  public int hashCode() {
    return address.hashCode();
  }
}
