package com.toveld.examples.web;

import com.toveld.server.Collection;
import com.toveld.server.CollectionManager;
import com.toveld.server.Query;
import com.toveld.server.SearchResults;
import com.toveld.server.ServerException;
import java.io.IOException;
import java.io.PrintWriter;
import java.rmi.NotBoundException;
import java.rmi.registry.LocateRegistry;
import javax.servlet.http.HttpServlet;
import javax.servlet.http.HttpServletRequest;
import javax.servlet.http.HttpServletResponse;

/**
 * Answers /search?collection=NAME&q=QUERY with the number of results and the title and URL of
 * the first ten, as plain text. It reaches the server's collection manager as every Java
 * client does, through the RMI registry: at the address the application listens on (the
 * server's RMI address) and the port the server hands every application as the context
 * parameter "toveld.rmiRegistryPort".
 */
public final class SearchServlet extends HttpServlet {
  private static final long serialVersionUID = 1L;

  /** The collection manager of the server this application runs in. */
  public static CollectionManager manager(HttpServletRequest request) throws IOException {
    int port = Integer.parseInt(request.getServletContext().getInitParameter("toveld.rmiRegistryPort"));
    try {
      return (CollectionManager) LocateRegistry.getRegistry(request.getLocalAddr(), port)
          .lookup("ToveldCollectionManager");
    } catch (NotBoundException e) {
      throw new IOException("The server has published no collection manager", e);
    }
  }

  @Override
  protected void doGet(HttpServletRequest request, HttpServletResponse response)
      throws IOException {
    String name = request.getParameter("collection");
    String text = request.getParameter("q");
    if (name == null || text == null) {
      response.sendError(HttpServletResponse.SC_BAD_REQUEST, "Give the parameters collection and q");
      return;
    }
    Collection collection;
    SearchResults results;
    try {
      collection = manager(request).getCollection(name);
    } catch (ServerException e) {
      // What the server says is wrong with the request: no such collection.
      response.sendError(HttpServletResponse.SC_NOT_FOUND, e.getMessage());
      return;
    }
    try {
      Query query = new Query();
      query.query = text;
      results = collection.search(query, 1, 10);
    } catch (ServerException e) {
      response.sendError(HttpServletResponse.SC_BAD_REQUEST, e.getMessage());
      return;
    } finally {
      collection.release();
    }
    response.setContentType("text/plain;charset=UTF-8");
    PrintWriter out = response.getWriter();
    out.println((results == null ? 0 : results.numberOfResults) + " results");
    for (int i = 0; results != null && i < results.results.length; ++i) {
      String title = "";
      String url = "";
      for (SearchResults.Result.DocAttribute attribute : results.results[i].attributes) {
        if (attribute.name.equals("__title")) title = String.valueOf(attribute.value);
        if (attribute.name.equals("__url")) url = String.valueOf(attribute.value);
      }
      out.println(title + "  " + url);
    }
  }
}
