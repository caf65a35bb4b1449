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
import com.toveld.server.ServerException;
import java.io.IOException;
import java.io.PrintWriter;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.rmi.registry.LocateRegistry;
import java.rmi.registry.Registry;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Random;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.regex.Pattern;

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
 *                                                "files" over FOLDER, an absolute path (or takes
 *                                                both, when a run made them before), crawls it
 *                                                twice and searches WORD after each crawl; the
 *                                                collection stays
 * ClientExample HOST REGISTRY_PORT find COLLECTION WORD
 *                                                searches the collection for WORD
 * ClientExample HOST REGISTRY_PORT bench-search COLLECTION CLIENTS SECONDS
 *                                                sets the collection's limit of concurrent searches
 *                                                to CLIENTS, then searches it from CLIENTS threads for
 *                                                SECONDS (after one second of warming up) with
 *                                                plain-language queries of its own words; the
 *                                                queries go to bench-search-queries.txt first
 * </pre>
 *
 * A missing or extra argument, or a FOLDER that is not an absolute path, prints the usage and
 * exits with status 2, before anything is made. What the server refuses is printed as "error:
 * MESSAGE", with exit status 1.
 */
public final class ClientExample {
  /** The registry name under which the server publishes its collection manager. */
  private static final String COLLECTION_MANAGER_NAME = "ToveldCollectionManager";

  /** Where bench-search writes its queries, one a line as "WORDS<TAB>text". */
  private static final String BENCH_QUERIES_FILE = "bench-search-queries.txt";

  /** bench-search's queries: how many, of how many words at most, from how many words. */
  private static final int BENCH_QUERIES = 1000;
  private static final int BENCH_QUERY_WORDS = 4;
  private static final int BENCH_WORD_POOL = 200;
  private static final long BENCH_SEED = 20240611L;

  private ClientExample() {}

  private static final String USAGE = String.join(System.lineSeparator(),
      "usage: ClientExample HOST REGISTRY_PORT [COLLECTION]",
      "       ClientExample HOST REGISTRY_PORT bench [CALLS]",
      "       ClientExample HOST REGISTRY_PORT bench-search COLLECTION CLIENTS SECONDS",
      "       ClientExample HOST REGISTRY_PORT crawl COLLECTION FOLDER WORD   (FOLDER an absolute path)",
      "       ClientExample HOST REGISTRY_PORT find COLLECTION WORD");

  public static void main(String[] args) throws Exception {
    if (args.length < 2 || !validArguments(args)) {
      System.err.println(USAGE);
      System.exit(2);
    }
    Registry registry = LocateRegistry.getRegistry(args[0], Integer.parseInt(args[1]));
    CollectionManager manager = (CollectionManager) registry.lookup(COLLECTION_MANAGER_NAME);
    try {
      run(manager, args);
    } catch (ServerException e) {
      // What the server refused: an unknown collection, a name in use, ...
      System.out.println("error: " + e.getMessage());
      System.exit(1);
    }
  }

  private static void run(CollectionManager manager, String[] args) throws Exception {
    String mode = args.length > 2 ? args[2] : "";
    switch (mode) {
      case "bench":
        bench(manager, args.length > 3 ? Integer.parseInt(args[3]) : 10000);
        break;
      case "bench-search": {
        Collection collection = manager.getCollection(args[3]);
        benchSearch(collection, Integer.parseInt(args[4]), Double.parseDouble(args[5]));
        collection.release();
        break;
      }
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
        case "bench-search":
          if (args.length != 6) return false;
          Integer.parseInt(args[4]);
          Double.parseDouble(args[5]);
          return true;
        case "crawl":
          // The server would refuse a relative root only once the collection is made.
          return args.length == 6 && Paths.get(args[4]).isAbsolute();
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

  /**
   * Queries of one to BENCH_QUERY_WORDS words, drawn with a fixed seed from the collection's words
   * that 1% to 10% of its documents hold (a one-word search tells), so that most queries fill a
   * page of hits. The same collection always gives the same queries.
   */
  private static List<String> drawBenchQueries(Collection collection) throws Exception {
    Pattern plainWord = Pattern.compile("[a-z]{3,}");
    List<String> vocabulary = new ArrayList<>();
    for (String word : collection.getWildcards("*", Integer.MAX_VALUE)) {
      if (plainWord.matcher(word).matches()) {
        vocabulary.add(word);
      }
    }
    Random random = new Random(BENCH_SEED);
    Collections.shuffle(vocabulary, random);
    int documents = collection.getNumberOfDocuments();
    List<String> pool = new ArrayList<>();
    for (String word : vocabulary) {
      if (pool.size() == BENCH_WORD_POOL) {
        break;
      }
      Query query = new Query();
      query.query = word;
      SearchResults results = collection.search(query, 1, 1);
      int found = results == null ? 0 : results.numberOfResults;
      if (found * 100 >= documents && found * 10 <= documents) {
        pool.add(word);
      }
    }
    if (pool.size() < BENCH_QUERY_WORDS) {
      throw new IllegalStateException("the collection has too few words to draw queries from");
    }
    List<String> queries = new ArrayList<>();
    for (int q = 0; q < BENCH_QUERIES; ++q) {
      List<String> words = new ArrayList<>();
      while (words.size() < 1 + q % BENCH_QUERY_WORDS) {
        String word = pool.get(random.nextInt(pool.size()));
        if (!words.contains(word)) {
          words.add(word);
        }
      }
      queries.add(String.join(" ", words));
    }
    return queries;
  }

  private static void writeBenchQueries(List<String> queries) throws IOException {
    try (PrintWriter out = new PrintWriter(Files.newBufferedWriter(Paths.get(BENCH_QUERIES_FILE),
        StandardCharsets.UTF_8))) {
      for (String query : queries) {
        out.print(query.split(" ").length + "\t" + query + "\n");
      }
    }
  }

  /** One bench-search thread: the queries in turn from its own first one, until told to stop. */
  private static final class SearchClient extends Thread {
    private final Collection collection;
    private final List<String> queries;
    private final AtomicBoolean timing;
    private final AtomicBoolean stop;
    private int next;
    private long[] nanos = new long[1024];
    private int searches;
    private Exception failure;

    SearchClient(Collection collection, List<String> queries, int first, AtomicBoolean timing,
        AtomicBoolean stop) {
      this.collection = collection;
      this.queries = queries;
      this.next = first;
      this.timing = timing;
      this.stop = stop;
    }

    @Override
    public void run() {
      try {
        while (!stop.get()) {
          Query query = new Query();
          query.query = queries.get(next);
          next = (next + 1) % queries.size();
          boolean timed = timing.get();
          long before = System.nanoTime();
          collection.search(query, 1, 10);
          long elapsed = System.nanoTime() - before;
          if (timed && !stop.get()) {
            if (searches == nanos.length) {
              nanos = Arrays.copyOf(nanos, 2 * searches);
            }
            nanos[searches++] = elapsed;
          }
        }
      } catch (Exception e) {
        failure = e;
      }
    }
  }

  private static void benchSearch(Collection collection, int clients, double seconds) throws Exception {
    List<String> queries = drawBenchQueries(collection);
    writeBenchQueries(queries);
    collection.setMaxSearchThreads(clients);
    AtomicBoolean timing = new AtomicBoolean();
    AtomicBoolean stop = new AtomicBoolean();
    List<SearchClient> threads = new ArrayList<>();
    for (int t = 0; t < clients; ++t) {
      threads.add(new SearchClient(collection, queries, t * queries.size() / clients, timing, stop));
    }
    for (SearchClient thread : threads) {
      thread.start();
    }
    Thread.sleep(1000);
    System.err.println("searching " + queries.size() + " queries of " + BENCH_QUERIES_FILE);
    long start = System.nanoTime();
    timing.set(true);
    Thread.sleep((long) (seconds * 1000));
    stop.set(true);
    long total = System.nanoTime() - start;
    long[] all = new long[0];
    for (SearchClient thread : threads) {
      thread.join();
      if (thread.failure != null) {
        throw thread.failure;
      }
      int at = all.length;
      all = Arrays.copyOf(all, at + thread.searches);
      System.arraycopy(thread.nanos, 0, all, at, thread.searches);
    }
    Arrays.sort(all);
    int n = all.length;
    System.out.printf("clients %d seconds %.1f searches %d per_s %.0f p50_ms %.3f p99_ms %.3f%n", clients,
        total / 1e9, n, n / (total / 1e9), n == 0 ? 0.0 : all[n / 2] / 1e6,
        n == 0 ? 0.0 : all[Math.min(n - 1, n * 99 / 100)] / 1e6);
  }
}
