package com.toveld.examples;

import com.toveld.server.Collection;
import com.toveld.server.CollectionManager;
import com.toveld.server.Query;
import com.toveld.server.SearchResults;
import com.toveld.server.ServerException;
import java.io.StringReader;
import java.io.StringWriter;
import java.rmi.registry.LocateRegistry;
import java.util.ArrayList;
import java.util.List;
import javax.xml.transform.OutputKeys;
import javax.xml.transform.Transformer;
import javax.xml.transform.TransformerFactory;
import javax.xml.transform.stream.StreamResult;
import javax.xml.transform.stream.StreamSource;

/**
 * Searches a collection of a running server, over RMI, and prints what the search found.
 *
 * <pre>
 * SearchExample HOST REGISTRY_PORT COLLECTION [OPTION...] QUERY
 *   -type N        the query type: 0 plain language (the default), 1 boolean or,
 *                  2 any word, 3 all words, 4 phrase, 5 boolean and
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
 *   -filter ID     apply the search filter ID of filters.xml
 *   -context N     the value handed to the search filter (the default 0)
 *   -xml           print the results XML instead, one element a line
 * </pre>
 *
 * It prints "N results", then one line per returned result: its title and its attribute values
 * other than the reserved ones (whose names begin with "__"). A spelling suggestion is printed
 * as "did you mean: TEXT". What the server refuses is printed as "error: MESSAGE", with exit
 * status 1. A missing argument or an unknown option prints the usage and exits with status 2.
 */
public final class SearchExample {
  private static final String USAGE = String.join(System.lineSeparator(),
      "usage: SearchExample HOST REGISTRY_PORT COLLECTION [OPTION...] QUERY",
      "options: -type N, -filters TEXT, -sort NAME, -hits, -ascending, -start N, -count N,",
      "         -passages N, -topics, -select TEXT, -related, -filter ID, -context N, -xml");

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
          System.out.println(indented(collection.searchXml(query, start, count)));
        } else {
          print(collection.search(query, start, count), passages, related);
        }
      } finally {
        collection.release();
      }
    } catch (ServerException e) {
      // What the server refused: an unknown collection, a syntax error, ...
      System.out.println("error: " + e.getMessage());
      System.exit(1);
    }
  }

  /**
   * The XML with each element on a line of its own, indented by its depth: the same document,
   * its declaration as the server wrote it.
   */
  private static String indented(String xml) throws Exception {
    Transformer transformer = TransformerFactory.newInstance().newTransformer();
    transformer.setOutputProperty(OutputKeys.OMIT_XML_DECLARATION, "yes");
    transformer.setOutputProperty(OutputKeys.INDENT, "yes");
    transformer.setOutputProperty("{http://xml.apache.org/xslt}indent-amount", "2");
    StringWriter out = new StringWriter();
    transformer.transform(new StreamSource(new StringReader(xml)), new StreamResult(out));
    String declaration = xml.startsWith("<?xml") ? xml.substring(0, xml.indexOf("?>") + 2) + "\n" : "";
    return declaration + out.toString().strip();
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
      System.out.println("did you mean: " + results.spellCorrectedNoMarkup);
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
      System.out.println(title + (values.isEmpty() ? "" : "  " + String.join(" ", values)));
      for (int p = 0; result.passage != null && p < Math.min(passages, result.passage.length); ++p) {
        System.out.println("    " + result.passage[p]);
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
        System.out.println(results.topicNames[d] + ": " + String.join(", ", counts));
      }
    }
    if (related && results.relatedWords != null) {
      System.out.println("related: " + String.join(" ", results.relatedWords));
    }
  }
}
