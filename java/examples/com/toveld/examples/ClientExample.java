package com.toveld.examples;

import com.toveld.server.Collection;
import com.toveld.server.CollectionInfo;
import com.toveld.server.CollectionManager;
import com.toveld.server.Crawler;
import com.toveld.server.CrawlerInfo;
import com.toveld.server.CrawlerStats;
import com.toveld.server.DirCrawler;
import com.toveld.server.Query;
import com.toveld.server.SearchResults;
import java.rmi.registry.LocateRegistry;
import java.rmi.registry.Registry;
import java.util.Arrays;

/**
 * A Java client of a running server, over RMI.
 *
 * <pre>
 * ClientExample HOST REGISTRY_PORT [COLLECTION]  creates the collection (default "ClientExample"),
 *                                                sets and reads its description, lists the
 *                                                collections, searches it, releases and deletes it
 * ClientExample HOST REGISTRY_PORT bench [CALLS] times CALLS (default 10000) round trips of
 *                                                getNumberOfCollections
 * ClientExample HOST REGISTRY_PORT crawl COLLECTION FOLDER WORD
 *                                                creates the collection with a directory crawler
 *                                                "files" over FOLDER (or takes both, when a run
 *                                                made them before), crawls it twice and searches
 *                                                WORD after each crawl; the collection stays
 * ClientExample HOST REGISTRY_PORT find COLLECTION WORD
 *                                                searches the collection for WORD
 * </pre>
 *
 * A missing or extra argument prints the usage and exits with status 2.
 */
public final class ClientExample {
  /** The registry name under which the server publishes its collection manager. */
  private static final String COLLECTION_MANAGER_NAME = "ToveldCollectionManager";

  private ClientExample() {}

  private static final String USAGE = String.join(System.lineSeparator(),
      "usage: ClientExample HOST REGISTRY_PORT [COLLECTION]",
      "       ClientExample HOST REGISTRY_PORT bench [CALLS]",
      "       ClientExample HOST REGISTRY_PORT crawl COLLECTION FOLDER WORD",
      "       ClientExample HOST REGISTRY_PORT find COLLECTION WORD");

  public static void main(String[] args) throws Exception {
    if (args.length < 2 || !validArguments(args)) {
      System.err.println(USAGE);
      System.exit(2);
    }
    Registry registry = LocateRegistry.getRegistry(args[0], Integer.parseInt(args[1]));
    CollectionManager manager = (CollectionManager) registry.lookup(COLLECTION_MANAGER_NAME);
    String mode = args.length > 2 ? args[2] : "";
    switch (mode) {
      case "bench":
        bench(manager, args.length > 3 ? Integer.parseInt(args[3]) : 10000);
        break;
      case "crawl":
        crawl(manager, args[3], args[4], args[5]);
        break;
      case "find":
        Collection collection = manager.getCollection(args[3]);
        find(collection, args[4]);
        collection.release();
        break;
      default:
        demo(manager, args.length > 2 ? args[2] : "ClientExample");
    }
  }

  /** Whether the arguments after HOST and REGISTRY_PORT are those of one mode, none missing. */
  private static boolean validArguments(String[] args) {
    try {
      Integer.parseInt(args[1]);
      if (args.length < 3) return true;
      switch (args[2]) {
        case "bench":
          if (args.length > 3) Integer.parseInt(args[3]);
          return args.length <= 4;
        case "crawl":
          return args.length == 6;
        case "find":
          return args.length == 5;
        default:
          return args.length == 3;
      }
    } catch (NumberFormatException e) {
      return false;
    }
  }

  private static void demo(CollectionManager manager, String name) throws Exception {
    Collection collection = manager.createCollection(name, "");
    System.out.println("created " + collection.getName());
    collection.setDescription("made by the client example");
    System.out.println("description " + collection.getDescription());
    for (CollectionInfo info : manager.getAllCollectionStatus()) {
      System.out.println("collection " + info.collectionName + " status " + info.collectionStatus);
    }
    Query query = new Query();
    query.query = "example";
    SearchResults results = collection.search(query, 1, 10);
    System.out.println(results == null ? "search no documents" : "search " + results.numberOfResults + " results");
    collection.release();
    System.out.println("released " + name);
    manager.deleteCollection(name);
    System.out.println("deleted " + name);
  }

  private static void crawl(CollectionManager manager, String name, String folder, String word)
      throws Exception {
    // A second run crawls the same collection again, with the crawler the first run made.
    Collection collection =
        manager.collectionExists(name) ? manager.getCollection(name) : manager.createCollection(name, "");
    Crawler existing = null;
    for (CrawlerInfo info : collection.getAllCrawlerStatus()) {
      if (info.name.equalsIgnoreCase("files")) existing = collection.getCrawler(info.name);
    }
    if (existing != null && !(existing instanceof DirCrawler)) {
      collection.release();
      throw new IllegalStateException("the crawler \"files\" of " + name + " is not a directory crawler");
    }
    DirCrawler crawler = existing != null ? (DirCrawler) existing : (DirCrawler) collection.createCrawler(1, "files");
    crawler.setRootDirectory(folder);
    System.out.println("crawler " + crawler.getName() + " type " + crawler.getType());
    for (int pass = 1; pass <= 2; ++pass) {
      crawler.start(true);
      while (crawler.getStatus() != 0) {
        Thread.sleep(50);
      }
      CrawlerStats stats = crawler.getCrawlerStats();
      System.out.println("crawl " + pass + " new " + stats.numberOfNewDocuments + " unchanged "
          + stats.numberOfUnchangedDocuments + " changed " + stats.numberOfChangedDocuments + " deleted "
          + stats.numberOfDeletedDocuments + " errors " + stats.numberOfErrors);
      find(collection, word);
    }
    collection.release();
  }

  private static void find(Collection collection, String word) throws Exception {
    Query query = new Query();
    query.query = word;
    SearchResults results = collection.search(query, 1, 10);
    System.out.println("found " + (results == null ? 0 : results.numberOfResults));
  }

  private static void bench(CollectionManager manager, int calls) throws Exception {
    for (int i = 0; i < Math.min(calls, 1000); ++i) {
      manager.getNumberOfCollections();
    }
    long[] nanos = new long[calls];
    long start = System.nanoTime();
    for (int i = 0; i < calls; ++i) {
      long before = System.nanoTime();
      manager.getNumberOfCollections();
      nanos[i] = System.nanoTime() - before;
    }
    long total = System.nanoTime() - start;
    Arrays.sort(nanos);
    System.out.printf("%d calls in %.3f s: %.0f calls/s, p50 %.1f us, p99 %.1f us%n", calls, total / 1e9,
        calls / (total / 1e9), nanos[calls / 2] / 1e3, nanos[Math.min(calls - 1, calls * 99 / 100)] / 1e3);
  }
}
