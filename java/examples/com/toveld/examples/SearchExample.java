package com.toveld.examples;

import com.toveld.server.Collection;
import com.toveld.server.CollectionManager;
import com.toveld.server.Query;
import com.toveld.server.SearchResults;
import com.toveld.server.ServerException;
import java.rmi.registry.LocateRegistry;
import java.util.ArrayList;
import java.util.List;

/**
 * Searches a collection of a running server, over RMI, and prints what the search found.
 *
 * <pre>
 * SearchExample HOST REGISTRY_PORT COLLECTION [OPTION...] QUERY
 *   -type N        the query type: 0 plain language (the default), 1 boolean or,
 *                  2 any word, 3 all words, 4 phrase, 5 boolean and
 *   -language N    the language the query's words are cut and stemmed in: 0 English
 *                  (the default), 1 French, 2 Italian, 3 German, 4 Spanish, 5 Chinese,
 *                  6 Japanese, 7 Korean
 *   -filters TEXT  a boolean query every result must match as well
 *   -sort NAME     results in the order of the sortable attribute NAME
 *   -hits          results in the order of their number of query words found
 *   -ascending     the order's smallest first (the default is largest first)
 *   -start N       the first result to print, from 1 (the default)
 *   -count N       the number of results to print (the default 10)
 *   -passages N    print up to N passages of each result, query words marked
 *   -topics        print the documents of each dimension value
 *   -select TEXT   count only documents with the selected dimension values
 *                  ("NAME|n:ID", the IDs that -topics prints); implies -topics
 *   -related       print the related words
 *   -clusters      group the best results by their words and print each group's words
 *   -filter ID     apply the search filter ID of filters.xml
 *   -context N     the value handed to the search filter (the default 0)
 *   -xml           print the results XML instead, as the server wrote it
 * </pre>
 *
 * It prints "N results", then one line per returned result: its title and its attribute values
 * other than the reserved ones (whose names begin with "__"). A spelling suggestion is printed
 * as "did you mean: TEXT". What the server hands back is printed as the server's logs write
 * names: a control character and a byte of a file name that is not UTF-8 (which the server
 * hands out as U+DC80 plus the byte) as "%" and two hexadecimal digits, so that no title or
 * value can act on the terminal. What the server refuses is printed as "error: MESSAGE", with
 * exit status 1. A missing argument or an unknown option prints the usage and exits with status
 * 2.
 */
public final class SearchExample {
  private static final String USAGE = String.join(System.lineSeparator(),
      "usage: SearchExample HOST REGISTRY_PORT COLLECTION [OPTION...] QUERY",
      "options: -type N, -language N, -filters TEXT, -sort NAME, -hits, -ascending, -start N,",
      "         -count N, -passages N, -topics, -select TEXT, -related, -clusters, -filter ID,",
      "         -context N, -xml");

  private SearchExample() {}

  public static void main(String[] args) throws Exception {
    Query query = new Query();
    int start = 1;
    int count = 10;
    int passages = 0;
    boolean related = false;
    boolean xml = false;
    try {
      if (args.length < 4) throw new IllegalArgumentException();
      // The options stand between the collection and the query, the last argument.
      final int last = args.length - 1;
      for (int i = 3; i < last; ++i) {
        switch (args[i]) {
          case "-type" -> query.queryType = Integer.parseInt(value(args, ++i));
          case "-language" -> query.language = Integer.parseInt(value(args, ++i));
          case "-filters" -> query.filters = value(args, ++i);
          case "-sort" -> {
            query.sortCriteria = 1;
            query.sortAttribute = value(args, ++i);
          }
          case "-hits" -> query.sortCriteria = 2;
          case "-ascending" -> query.sortDirection = 1;
          case "-start" -> start = Integer.parseInt(value(args, ++i));
          case "-count" -> count = Integer.parseInt(value(args, ++i));
          case "-passages" -> passages = query.numPassages = Integer.parseInt(value(args, ++i));
          case "-topics" -> query.wantsTopics = true;
          case "-select" -> {
            query.wantsTopics = true;
            query.topicFilters = value(args, ++i);
          }
          case "-related" -> related = true;
          case "-clusters" -> query.clusterResults = true;
          case "-filter" -> query.filterID = Integer.parseInt(value(args, ++i));
          case "-context" -> query.filterContext = Integer.parseInt(value(args, ++i));
          case "-xml" -> xml = true;
          default -> throw new IllegalArgumentException();
        }
      }
      Integer.parseInt(args[1]);
    } catch (IllegalArgumentException e) {
      System.err.println(USAGE);
      System.exit(2);
    }
    query.query = args[args.length - 1];

    CollectionManager manager = (CollectionManager) LocateRegistry.getRegistry(args[0], Integer.parseInt(args[1]))
        .lookup("ToveldCollectionManager");
    try {
      Collection collection = manager.getCollection(args[2]);
      try {
        if (xml) {
          System.out.println(collection.searchXml(query, start, count));
        } else {
          print(collection.search(query, start, count), passages, related);
        }
      } finally {
        collection.release();
      }
    } catch (ServerException e) {
      // What the server refused: an unknown collection, a syntax error, ...
      printLine("error: " + e.getMessage());
      System.exit(1);
    }
  }

  /** The value of the option before {@code i}; the query, the last argument, is none. */
  private static String value(String[] args, int i) {
    if (i >= args.length - 1) throw new IllegalArgumentException();
    return args[i];
  }

  private static void print(SearchResults results, int passages, boolean related) {
    if (results == null) {
      System.out.println("0 results");
      return;
    }
    System.out.println(results.numberOfResults + " results");
    if (results.spellCorrectedNoMarkup != null && !results.spellCorrectedNoMarkup.isEmpty()) {
      printLine("did you mean: " + results.spellCorrectedNoMarkup);
    }
    for (SearchResults.Result result : results.results) {
      String title = "";
      List<String> values = new ArrayList<>();
      for (SearchResults.Result.DocAttribute attribute : result.attributes) {
        if (attribute.name.equals("__title")) {
          title = String.valueOf(attribute.value);
        } else if (!attribute.name.startsWith("__")) {
          values.add(attribute.name + "=" + attribute.value);
        }
      }
      printLine(title + (values.isEmpty() ? "" : "  " + String.join(" ", values)));
      for (int p = 0; result.passage != null && p < Math.min(passages, result.passage.length); ++p) {
        printLine("    " + result.passage[p]);
      }
    }
    if (results.topicNames != null && results.topicsResults != null) {
      for (int d = 0; d < results.topicNames.length; ++d) {
        List<String> counts = new ArrayList<>();
        if (results.topicsSelected != null && d < results.topicsSelected.length) {
          for (SearchResults.TopicInformation value : results.topicsSelected[d]) {
            counts.add(value.name + " (selected, id " + value.topicId + ")");
          }
        }
        if (d < results.topicsResults.length) {
          for (SearchResults.TopicInformation value : results.topicsResults[d]) {
            counts.add(value.name + " " + value.documentCount + " (id " + value.topicId + ")");
          }
        }
        printLine(results.topicNames[d] + ": " + String.join(", ", counts));
      }
    }
    if (related && results.relatedWords != null) {
      printLine("related: " + String.join(" ", results.relatedWords));
    }
    if (results.clusters != null) {
      for (String[] cluster : results.clusters) {
        printLine("cluster: " + String.join(" ", cluster));
      }
    }
  }

  private static void printLine(String line) {
    System.out.println(printable(line));
  }

  /**
   * The text as the server's logs write it: a control character (U+0000 to U+001F, U+007F) and a
   * byte of a file name that is not UTF-8 (U+DC80 to U+DCFF, outside a surrogate pair) as "%" and
   * the two hexadecimal digits of the character or the byte ("%1B", "%E9"); "%" itself as it is.
   */
  private static String printable(String text) {
    StringBuilder out = new StringBuilder(text.length());
    for (int i = 0; i < text.length(); ++i) {
      char c = text.charAt(i);
      boolean escapedByte =
          c >= 0xDC80 && c <= 0xDCFF && (i == 0 || !Character.isHighSurrogate(text.charAt(i - 1)));
      if (c < 0x20 || c == 0x7F || escapedByte) {
        out.append(String.format("%%%02X", escapedByte ? c - 0xDC00 : (int) c));
      } else {
        out.append(c);
      }
    }
    return out.toString();
  }
}
