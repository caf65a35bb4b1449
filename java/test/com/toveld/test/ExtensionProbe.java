package com.toveld.test;

import com.toveld.server.Collection;
import com.toveld.server.CollectionManager;
import com.toveld.server.CrawlerStats;
import com.toveld.server.JavaCrawler;
import com.toveld.server.Query;
import com.toveld.server.SearchResults;
import com.toveld.server.Server;
import java.rmi.registry.LocateRegistry;
import java.rmi.registry.Registry;

/**
 * A client of a running server's Java extensions, over RMI. Every command prints one line per
 * outcome; a call that fails prints "failed " and the message of its innermost cause.
 *
 * <pre>
 * ExtensionProbe HOST PORT crawl COLLECTION TYPE DOCUMENTS
 *     creates the collection with the Java crawler "java" of TYPE (a CountingCrawler), which
 *     adds DOCUMENTS documents and then waits inside its crawl until it is stopped; prints
 *     "crawling DOCUMENTS" once all were added
 * ExtensionProbe HOST PORT run COLLECTION TYPE MODE
 *     creates the collection with the crawler "java" of TYPE (a CountingCrawler in MODE) and
 *     crawls it to its end; prints "crawled new N"
 * ExtensionProbe HOST PORT count COLLECTION
 *     prints "documents N" and the crawler "java"'s "new N processed N"
 * ExtensionProbe HOST PORT types
 *     prints "type ID NAME" for every crawler type the server offers
 * ExtensionProbe HOST PORT search COLLECTION FILTER_ID WORD
 *     searches the collection through the search filter, with the filter context 1; prints
 *     "found N"
 * </pre>
 */
public final class ExtensionProbe {
  private ExtensionProbe() {}

  public static void main(String[] args) throws Exception {
    Registry registry = LocateRegistry.getRegistry(args[0], Integer.parseInt(args[1]));
    try {
      switch (args[2]) {
        case "crawl" -> crawl(manager(registry), args[3], Integer.parseInt(args[4]), Integer.parseInt(args[5]));
        case "run" -> run(manager(registry), args[3], Integer.parseInt(args[4]), args[5]);
        case "count" -> count(manager(registry), args[3]);
        case "types" -> types((Server) registry.lookup("ToveldServer"));
        case "search" -> search(manager(registry), args[3], Integer.parseInt(args[4]), args[5]);
        default -> throw new IllegalArgumentException("unknown command " + args[2]);
      }
    } catch (Exception e) {
      System.out.println("failed " + RmiFilterProbe.rootCause(e).getMessage());
    }
  }

  private static CollectionManager manager(Registry registry) throws Exception {
    return (CollectionManager) registry.lookup("ToveldCollectionManager");
  }

  private static void crawl(CollectionManager manager, String name, int type, int documents) throws Exception {
    Collection collection = manager.createCollection(name, "");
    JavaCrawler crawler = (JavaCrawler) collection.createCrawler(type, "java");
    crawler.setParameterValues(
        new String[] {"documents", "mode"}, new Object[] {Integer.toString(documents), "wait"});
    crawler.start(false);
    while (crawler.getCrawlerStats().numberOfNewDocuments < documents) {
      Thread.sleep(20);
    }
    System.out.println("crawling " + crawler.getCrawlerStats().numberOfNewDocuments);
  }

  private static void run(CollectionManager manager, String name, int type, String mode) throws Exception {
    Collection collection = manager.createCollection(name, "");
    JavaCrawler crawler = (JavaCrawler) collection.createCrawler(type, "java");
    crawler.setParameterValues(new String[] {"mode"}, new Object[] {mode});
    crawler.start(false);
    do {
      Thread.sleep(20);
    } while (crawler.getStatus() != 0);
    System.out.println("crawled new " + crawler.getCrawlerStats().numberOfNewDocuments);
  }

  private static void count(CollectionManager manager, String name) throws Exception {
    Collection collection = manager.getCollection(name);
    System.out.println("documents " + collection.getNumberOfDocuments());
    CrawlerStats stats = collection.getCrawler("java").getCrawlerStats();
    System.out.println("new " + stats.numberOfNewDocuments + " processed " + stats.numberOfProcessedFiles);
  }

  private static void types(Server server) throws Exception {
    for (Server.CrawlerInfo info : server.getAvailableCrawlers()) {
      System.out.println("type " + info.id + " " + info.name);
    }
  }

  private static void search(CollectionManager manager, String name, int filterId, String word) throws Exception {
    Query query = new Query();
    query.query = word;
    query.filterID = filterId;
    query.filterContext = 1;
    SearchResults results = manager.getCollection(name).search(query, 1, 10);
    System.out.println("found " + (results == null ? 0 : results.numberOfResults));
  }
}
