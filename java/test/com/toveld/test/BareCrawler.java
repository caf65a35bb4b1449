package com.toveld.test;

import com.toveld.CustomCrawler;
import com.toveld.server.AttributeInformation;
import com.toveld.server.JavaCrawlerParameterInfo;

/** A Java crawler for the tests that offers no parameters and crawls nothing. */
public final class BareCrawler extends CustomCrawler {
  @Override
  public void readCrawlerInfo(String path) {}

  @Override
  public void writeCrawlerInfo(String path) {}

  @Override
  public void crawl(boolean smartRecrawl) {}

  @Override
  public AttributeInformation[] getAttributes() {
    return new AttributeInformation[0];
  }

  @Override
  public JavaCrawlerParameterInfo[] getParameters() {
    return new JavaCrawlerParameterInfo[0];
  }

  @Override
  public void setParameters(String[] names, String[] values) {}
}
