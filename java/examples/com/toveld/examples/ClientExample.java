package com.toveld.examples;

import com.toveld.server.Collection;
import com.toveld.server.CollectionInfo;
import com.toveld.server.CollectionManager;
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
 *                                                "files" over FOLDER, crawls it twice and searches
 *                                                WORD after each crawl; the collection stays
 * ClientExample HOST REGISTRY_PORT find COLLECTION WORD
 *                                                searches the collection for WORD
 * </pre>
 */
public final class ClientExample {
  /** The registry name under which the server publishes its collection manager. */
  private static final String COLLECTION_MANAGER_NAME = "ToveldCollectionManager";

  private ClientExample() {}

  public static void main(String[] args) throws Exception {
    if (args.length < 2) {
      System.err.println("usage: ClientExample HOST REGISTRY_PORT [COLLECTION | bench [CALLS]]");
      System.exit(2);
    }
    Registry registry = LocateRegistry.getRegistry(args[0], Integer.parseInt(args[1]));
    CollectionManager manager = (CollectionManager) registry.lookup(COLLECTION_MANAGER_NAME);
    if (args.length > 2 && args[2].equals("bench")) {
      bench(manager, args.length > 3 ? Integer.parseInt(args[3]) : 10000);
    } else if (args.length > 5 && args[2].equals("crawl")) {
      crawl(manager, args[3], args[4], args[5]);
    } else if (args.length > 4 && args[2].equals("find")) {
      Collection collection = manager.getCollection(args[3]);
      find(collection, args[4]);
      collection.release();
    } else {
      demo(manager, args.length > 2 ? args[2] : "ClientExample");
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
    Collection collection = manager.createCollection(name, "");
    DirCrawler crawler = (DirCrawler) collection.createCrawler(1, "files");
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
