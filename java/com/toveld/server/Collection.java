package com.toveld.server;

import java.rmi.Remote;
import java.rmi.RemoteException;

/** One collection of the server. */
public interface Collection extends Remote {
  String getName() throws RemoteException, ServerException;

  /** Lets the collection go; the object is of no use afterwards. */
  void release() throws RemoteException;
}
