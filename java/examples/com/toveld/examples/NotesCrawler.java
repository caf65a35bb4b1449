package com.toveld.examples;

import com.toveld.CustomCrawler;
import com.toveld.Document;
import com.toveld.Toveld;
import com.toveld.server.AttributeInformation;
import com.toveld.server.JavaCrawlerParameterInfo;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import java.util.Properties;

/**
 * A Java crawler: one document per note of a text file. Notes are separated by blank lines; the
 * first line of a note is its heading, which becomes the document's title and its field
 * "heading", and the note's number its attribute "note". The document of note N has the URL
 * FILE#N.
 *
 * <p>Its one parameter, "file", names the file. The crawler keeps the file, its modification time
 * and its number of notes in its state file, so that a smart recrawl of an unchanged file reads
 * nothing and a crawl of a file that lost notes removes their documents.
 */
public final class NotesCrawler extends CustomCrawler {
  private String file = "";
  private long crawledModified;
  private int crawledNotes;
  // Where the server keeps this crawler's state; known once it has read or written it.
  private String statePath;

  @Override
  public synchronized void readCrawlerInfo(String path) {
    statePath = path;
    Properties state = new Properties();
    try (FileInputStream in = new FileInputStream(path)) {
      state.load(in);
    } catch (IOException e) {
      return;  // a new crawler has no state yet
    }
    file = state.getProperty("file", "");
    crawledModified = Long.parseLong(state.getProperty("modified", "0"));
    crawledNotes = Integer.parseInt(state.getProperty("notes", "0"));
  }

  @Override
  public synchronized void writeCrawlerInfo(String path) {
    statePath = path;
    Properties state = new Properties();
    state.setProperty("file", file);
    state.setProperty("modified", Long.toString(crawledModified));
    state.setProperty("notes", Integer.toString(crawledNotes));
    try (FileOutputStream out = new FileOutputStream(path)) {
      state.store(out, "NotesCrawler");
    } catch (IOException e) {
      Toveld.outputToGeneralLog("NotesCrawler " + getName() + " cannot write " + path + ": " + e);
    }
  }

  @Override
  public void crawl(boolean smartRecrawl) {
    File source;
    long modified;
    synchronized (this) {
      source = new File(file);
      modified = source.lastModified();
      if (smartRecrawl && modified != 0 && modified == crawledModified) {
        for (int i = 0; i < crawledNotes; ++i) incrementNumberOfUnchangedDocuments();
        return;
      }
    }
    List<String> notes;
    try {
      notes = notesOf(new String(Files.readAllBytes(source.toPath()), StandardCharsets.UTF_8));
    } catch (IOException e) {
      // The server logs an exception that leaves crawl() with its class and message.
      throw new IllegalStateException("cannot read the notes file " + source, e);
    }
    int added = 0;
    for (; added < notes.size() && continueCrawl(); ++added) {
      String note = notes.get(added);
      int headingEnd = note.indexOf('\n') < 0 ? note.length() : note.indexOf('\n');
      Document document = new Document();
      document.setText(note);
      document.addField("heading", 0, headingEnd);
      document.addAttribute("__url", source.getPath() + "#" + (added + 1));
      document.addAttribute("__title", note.substring(0, headingEnd));
      document.addAttribute("note", added + 1);
      // The collection tells new, changed and unchanged notes apart; the crawler counts them all.
      addDocument(document);
      incrementNumberOfProcessedDocuments();
    }
    if (added < notes.size()) return;  // stopped: the next crawl reads the file again
    synchronized (this) {
      for (int gone = notes.size() + 1; gone <= crawledNotes; ++gone) {
        removeDocument(source.getPath() + "#" + gone);
        incrementNumberOfDeletedDocuments();
      }
      crawledModified = modified;
      crawledNotes = notes.size();
      save();
    }
  }

  @Override
  public AttributeInformation[] getAttributes() {
    AttributeInformation note = new AttributeInformation();
    note.name = "note";
    note.searchName = "";
    note.type = 1;  // an integer
    note.searchable = true;
    note.sortable = true;
    note.returnedWithResults = true;
    return new AttributeInformation[] {note};
  }

  @Override
  public synchronized JavaCrawlerParameterInfo[] getParameters() {
    return new JavaCrawlerParameterInfo[] {new JavaCrawlerParameterInfo("file", "Notes file", 0, file)};
  }

  @Override
  public synchronized void setParameters(String[] names, String[] values) {
    for (int i = 0; i < names.length; ++i) {
      if (names[i].equals("file")) file = values[i];
    }
    // The server does not save the crawler when its parameters change: keep them now.
    save();
  }

  private void save() {
    if (statePath != null) writeCrawlerInfo(statePath);
  }

  /** The notes of the text: runs of lines separated by blank lines, each trimmed. */
  static List<String> notesOf(String text) {
    List<String> notes = new ArrayList<>();
    for (String note : text.replace("\r\n", "\n").split("\n\\s*\n")) {
      if (!note.isBlank()) notes.add(note.strip());
    }
    return notes;
  }
}
