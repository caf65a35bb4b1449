package com.toveld.test;

import java.io.IOException;
import javax.servlet.http.HttpServlet;
import javax.servlet.http.HttpServletRequest;
import javax.servlet.http.HttpServletResponse;

/** Answers "registry port " and the application's context parameter toveld.rmiRegistryPort. */
public final class RegistryPortServlet extends HttpServlet {
  private static final long serialVersionUID = 1L;

  @Override
  protected void doGet(HttpServletRequest request, HttpServletResponse response) throws IOException {
    response.setContentType("text/plain");
    response.getWriter().print("registry port " + getServletContext().getInitParameter("toveld.rmiRegistryPort"));
  }
}
