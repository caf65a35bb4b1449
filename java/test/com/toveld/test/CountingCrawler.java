package com.toveld.test;

import com.toveld.CustomCrawler;
import com.toveld.Document;
import com.toveld.Toveld;
import com.toveld.server.AttributeInformation;
import com.toveld.server.JavaCrawlerParameterInfo;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.util.Properties;

/**
 * A Java crawler for the tests. A crawl adds "documents" documents
 * (http://test/0, 1, ..., with the filter context 0, 1, ...) and moves each
 * counter, then behaves by "mode":
 * "throw" throws at the end of the crawl, "slow" takes 50 ms over each
 * document, "wait" polls continueCrawl until
 * it is false (counting the polls that answered true) and then writes
 * "CountingCrawler <name> ended its crawl" to the general log, "deaf" waits
 * (counting its polls) until its mode is set to another, whatever
 * continueCrawl says. "faulty"
 * makes getParameters and writeCrawlerInfo throw.
 * The number of crawls run is its state, kept in its properties file. The
 * newest object is published as the system property "com.toveld.test.crawler".
 */
public final class CountingCrawler extends CustomCrawler {
  private volatile int documents = 2;
  private volatile String mode = "normal";
  private volatile int crawls;
  private volatile String lastSet = "";
  private volatile boolean lastContinue;
  private volatile int polls;

  public CountingCrawler() {
    System.getProperties().put("com.toveld.test.crawler", this);
  }

  @Override
  public void readCrawlerInfo(String path) {
    Properties state = new Properties();
    try (FileInputStream in = new FileInputStream(path)) {
      state.load(in);
    } catch (IOException e) {
      return;
    }
    documents = Integer.parseInt(state.getProperty("documents", "2"));
    mode = state.getProperty("mode", "normal");
    crawls = Integer.parseInt(state.getProperty("crawls", "0"));
  }

  @Override
  public void writeCrawlerInfo(String path) {
    if (mode.equals("faulty")) {
      throw new IllegalStateException("cannot write " + path);
    }
    Properties state = new Properties();
    state.setProperty("documents", Integer.toString(documents));
    state.setProperty("mode", mode);
    state.setProperty("crawls", Integer.toString(crawls));
    try (FileOutputStream out = new FileOutputStream(path)) {
      state.store(out, null);
    } catch (IOException e) {
      throw new IllegalStateException(e);
    }
  }

  @Override
  public void crawl(boolean smartRecrawl) {
    crawls++;
    for (int i = 0; i < documents && continueCrawl(); i++) {
      Document document = new Document();
      document.setText("document number " + i + " of " + getName());
      document.addAttribute("__url", "http://test/" + i);
      document.addAttribute("__context", i);
      addDocument(document);
      incrementNumberOfNewDocuments();
      incrementNumberOfProcessedDocuments();
      if (mode.equals("slow")) {
        pause(50);
      }
    }
    incrementNumberOfUnchangedDocuments();
    incrementNumberOfChangedDocuments();
    incrementNumberOfDeletedDocuments();
    incrementNumberOfSeenDocuments(documents * 10);
    if (mode.equals("throw")) {
      throw new IllegalStateException("the crawl failed");
    }
    while (mode.equals("deaf")) {
      polls++;
      Thread.onSpinWait();
    }
    if (mode.equals("wait")) {
      while (continueCrawl()) {
        polls++;
        Thread.onSpinWait();
      }
      Toveld.outputToGeneralLog("CountingCrawler " + getName() + " ended its crawl");
    }
    lastContinue = continueCrawl();
  }

  private static void pause(long milliseconds) {
    try {
      Thread.sleep(milliseconds);
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    }
  }

  @Override
  public AttributeInformation[] getAttributes() {
    AttributeInformation price = new AttributeInformation();
    price.name = "price";
    price.searchName = "";
    price.type = 1;
    price.searchable = true;
    price.sortable = true;
    AttributeInformation colour = new AttributeInformation();
    colour.name = "colour";
    colour.searchName = "";
    colour.searchable = false;
    colour.returnedWithResults = true;
    colour.tokenized = true;
    colour.topicId = 3;
    return new AttributeInformation[] {price, colour};
  }

  @Override
  public JavaCrawlerParameterInfo[] getParameters() {
    if (mode.equals("faulty")) {
      throw new IllegalStateException("no parameters");
    }
    return new JavaCrawlerParameterInfo[] {
      new JavaCrawlerParameterInfo("documents", "Documents", 1, Integer.toString(documents)),
      new JavaCrawlerParameterInfo("mode", "Mode", 0, mode),
      new JavaCrawlerParameterInfo("crawls", "Crawls", 1, Integer.toString(crawls)),
      new JavaCrawlerParameterInfo("lastSet", "Last set", 0, lastSet),
      new JavaCrawlerParameterInfo("lastContinue", "Last continue", 0, Boolean.toString(lastContinue)),
      new JavaCrawlerParameterInfo("polls", "Polls", 1, Integer.toString(polls)),
    };
  }

  @Override
  public void setParameters(String[] names, String[] values) {
    StringBuilder pairs = new StringBuilder();
    for (int i = 0; i < names.length; i++) {
      pairs.append(names[i]).append('=').append(values[i]).append(';');
      if (names[i].equals("documents")) {
        documents = Integer.parseInt(values[i]);
      } else if (names[i].equals("mode")) {
        mode = values[i];
      }
    }
    lastSet = pairs.toString();
  }
}
