package com.toveld.server;

/** The server's answers, all given by native code. */
public class ServerImpl implements Server {
  public ServerImpl() {}

  @Override
  public native CrawlerInfo[] getAvailableCrawlers() throws ServerException;

  @Override
  public native LanguageInfo[] getAvailableLanguages() throws ServerException;

  @Override
  public native CharacterEncodingInfo[] getAvailableEncodings() throws ServerException;

  @Override
  public native String[] getMimeTypes() throws ServerException;

  @Override
  public native String[][] getExtensionMimeTypeMapping() throws ServerException;

  @Override
  public native void reloadCrawlers() throws ServerException;

  @Override
  public native void reloadParsers() throws ServerException;

  @Override
  public native SearchFilterInfo[] getAvailableSearchFilters() throws ServerException;

  @Override
  public native void reloadSearchFilters() throws ServerException;
}
