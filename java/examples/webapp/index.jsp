<%@ page contentType="text/html;charset=UTF-8" session="false"
    import="com.toveld.server.CollectionInfo, com.toveld.examples.web.SearchServlet" %>
<!DOCTYPE html>
<html>
<head><title>Toveld collections</title></head>
<body>
<h1>Collections</h1>
<ul>
<% for (CollectionInfo info : SearchServlet.manager(request).getAllCollectionStatus()) { %>
  <li><%= org.apache.tomcat.util.security.Escape.htmlElementContent(info.collectionName) %> (status <%= info.collectionStatus %>)</li>
<% } %>
</ul>
<form action="search">
  <input name="collection" value="Example"> <input name="q"> <button>Search</button>
</form>
</body>
</html>
