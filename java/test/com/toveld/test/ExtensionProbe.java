package com.toveld.test;

import com.toveld.server.Collection;
import com.toveld.server.CollectionManager;
import com.toveld.server.Crawler;
import com.toveld.server.CrawlerStats;
import com.toveld.server.DirCrawler;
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
 * ExtensionProbe HOST PORT search COLLECTION FILTER_ID WORD [CONTEXT]
 *     searches the collection through the search filter, with the filter context CONTEXT (1
 *     when not given); prints "found N"
 * ExtensionProbe HOST PORT filters
 *     prints "filter ID NAME" for every search filter the server offers
 * ExtensionProbe HOST PORT directory COLLECTION FOLDER
 *     creates the collection with the directory crawler "files" over FOLDER and crawls it to
 *     its end; prints "documents N"
 * ExtensionProbe HOST PORT poll COLLECTION CRAWLER
 *     asks the registry for the collection manager every 20 ms until it answers (the server
 *     may still be starting), then for the collection's crawler; prints "crawler NAME type T"
 * ExtensionProbe HOST PORT recreate COLLECTION TYPE DOCUMENTS
 *     creates the collection with the crawler "slow" of TYPE (a CountingCrawler adding
 *     DOCUMENTS documents in the mode "slow") and starts it; once it has added a document, a
 *     second holder of the collection polls the crawl every 20 ms while the collection is
 *     deleted, created again at once with the crawler "java" of TYPE (5 documents) and crawled
 *     to its end; prints "documents N", then "found slow N" and "found java N" for searches of
 *     the two crawlers' names in the new collection; the second holder keeps the old collection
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
        case "search" -> search(manager(registry), args[3], Integer.parseInt(args[4]), args[5],
            args.length > 6 ? Integer.parseInt(args[6]) : 1);
        case "filters" -> filters((Server) registry.lookup("ToveldServer"));
        case "directory" -> directory(manager(registry), args[3], args[4]);
        case "poll" -> poll(registry, args[3], args[4]);
        case "recreate" -> recreate(manager(registry), args[3], Integer.parseInt(args[4]), Integer.parseInt(args[5]));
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

  private static void filters(Server server) throws Exception {
    for (Server.SearchFilterInfo info : server.getAvailableSearchFilters()) {
      System.out.println("filter " + info.id + " " + info.name);
    }
  }

  private static void directory(CollectionManager manager, String name, String folder) throws Exception {
    Collection collection = manager.createCollection(name, "");
    DirCrawler crawler = (DirCrawler) collection.createCrawler(1, "files");
    crawler.setRootDirectory(folder);
    crawler.start(false);
    waitForCrawl(crawler);
    System.out.println("documents " + collection.getNumberOfDocuments());
  }

  private static void poll(Registry registry, String name, String crawlerName) throws Exception {
    CollectionManager manager = null;
    for (long end = System.nanoTime() + 180_000_000_000L; manager == null; Thread.sleep(20)) {
      try {
        manager = manager(registry);
      } catch (java.rmi.ConnectException | java.rmi.NotBoundException e) {
        if (System.nanoTime() > end) {
          throw e;
        }
      }
    }
    Crawler crawler = manager.getCollection(name).getCrawler(crawlerName);
    System.out.println("crawler " + crawler.getName() + " type " + crawler.getType());
  }

  private static void recreate(CollectionManager manager, String name, int type, int documents) throws Exception {
    Collection first = manager.createCollection(name, "");
    JavaCrawler slow = (JavaCrawler) first.createCrawler(type, "slow");
    slow.setParameterValues(new String[] {"documents", "mode"}, new Object[] {Integer.toString(documents), "slow"});
    slow.start(false);
    while (slow.getCrawlerStats().numberOfNewDocuments < 1) {
      Thread.sleep(20);
    }
    // As a client that waits for the crawl: its own collection object, polled.
    Collection holder = manager.getCollection(name);
    Crawler held = holder.getCrawler("slow");
    Thread poller = new Thread(() -> {
      try {
        while (held.getStatus() != 0) {
          Thread.sleep(20);
        }
      } catch (Exception e) {
        // The crawler's collection went: nothing more to poll.
      }
    });
    poller.start();
    manager.deleteCollection(name);
    Collection second = manager.createCollection(name, "");
    JavaCrawler crawler = (JavaCrawler) second.createCrawler(type, "java");
    crawler.setParameterValues(new String[] {"documents"}, new Object[] {"5"});
    crawler.start(false);
    waitForCrawl(crawler);
    poller.join();
    System.out.println("documents " + second.getNumberOfDocuments());
    for (String word : new String[] {"slow", "java"}) {
      Query query = new Query();
      query.query = word;
      SearchResults results = second.search(query, 1, 100);
      System.out.println("found " + word + " " + (results == null ? 0 : results.numberOfResults));
    }
  }

  private static void waitForCrawl(Crawler crawler) throws Exception {
    do {
      Thread.sleep(20);
    } while (crawler.getStatus() != 0);
  }

  private static void search(CollectionManager manager, String name, int filterId, String word, int context)
      throws Exception {
    Query query = new Query();
    query.query = word;
    query.filterID = filterId;
    query.filterContext = context;
    SearchResults results = manager.getCollection(name).search(query, 1, 10);
    System.out.println("found " + (results == null ? 0 : results.numberOfResults));
  }
}
