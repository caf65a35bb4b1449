import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * Writes the Java API reference's page of numeric codes from the guide's section "Numeric codes",
 * so that the guide and the reference show one table. The section's headings ("####") become the
 * page's headings, with an id the reference links to ("#crawler-types" for "Crawler types"); its
 * tables become HTML tables and its other lines paragraphs; text in backquotes becomes code.
 *
 * <p>Usage: {@code java CodeTables.java README.md OUT.html}. Exits with status 1 when the guide
 * has no such section.
 */
public final class CodeTables {
  private static final String SECTION = "### Numeric codes";

  private CodeTables() {}

  public static void main(String[] args) throws IOException {
    if (args.length != 2) {
      System.err.println("usage: java CodeTables.java README.md OUT.html");
      System.exit(2);
    }
    List<String> lines = Files.readAllLines(Path.of(args[0]), StandardCharsets.UTF_8);
    int start = lines.indexOf(SECTION);
    if (start < 0) {
      System.err.println(args[0] + " has no section \"" + SECTION.substring(4) + "\"");
      System.exit(1);
    }
    List<String> section = new ArrayList<>();
    for (int i = start + 1; i < lines.size(); ++i) {
      String line = lines.get(i);
      if (line.startsWith("## ") || line.startsWith("### ")) {
        break;
      }
      section.add(line);
    }
    Files.writeString(Path.of(args[1]), page(section), StandardCharsets.UTF_8);
  }

  private static String page(List<String> section) {
    StringBuilder html = new StringBuilder();
    html.append("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n")
        .append("<title>Numeric codes</title>\n")
        .append("<link rel=\"stylesheet\" href=\"../../../../stylesheet.css\">\n")
        .append("</head>\n<body>\n<main>\n<h1>Numeric codes</h1>\n");
    StringBuilder paragraph = new StringBuilder();
    boolean inTable = false;
    for (String line : section) {
      boolean tableRow = line.startsWith("|");
      if (!tableRow && inTable) {
        html.append("</table>\n");
        inTable = false;
      }
      if (line.isBlank() || line.startsWith("#") || tableRow) {
        if (paragraph.length() > 0) {
          html.append("<p>").append(inline(paragraph.toString().strip())).append("</p>\n");
          paragraph.setLength(0);
        }
      }
      if (line.startsWith("#### ")) {
        String title = line.substring(5).strip();
        html.append("<h2 id=\"").append(anchor(title)).append("\">").append(inline(title)).append("</h2>\n");
      } else if (tableRow) {
        List<String> cells = cells(line);
        if (cells.stream().allMatch(cell -> cell.matches(":?-+:?"))) {
          continue;
        }
        String tag = inTable ? "td" : "th";
        if (!inTable) {
          html.append("<table class=\"striped\">\n");
          inTable = true;
        }
        html.append("<tr>");
        for (String cell : cells) {
          html.append('<').append(tag).append('>').append(inline(cell)).append("</").append(tag).append('>');
        }
        html.append("</tr>\n");
      } else if (!line.isBlank()) {
        paragraph.append(line.strip()).append(' ');
      }
    }
    if (inTable) {
      html.append("</table>\n");
    }
    if (paragraph.length() > 0) {
      html.append("<p>").append(inline(paragraph.toString().strip())).append("</p>\n");
    }
    return html.append("</main>\n</body>\n</html>\n").toString();
  }

  /** The cells of a table row "| a | b |", unescaping "\|". */
  private static List<String> cells(String row) {
    List<String> cells = new ArrayList<>();
    StringBuilder cell = new StringBuilder();
    String inner = row.strip();
    inner = inner.substring(1, inner.endsWith("|") ? inner.length() - 1 : inner.length());
    for (int i = 0; i < inner.length(); ++i) {
      char c = inner.charAt(i);
      if (c == '\\' && i + 1 < inner.length() && inner.charAt(i + 1) == '|') {
        cell.append('|');
        ++i;
      } else if (c == '|') {
        cells.add(cell.toString().strip());
        cell.setLength(0);
      } else {
        cell.append(c);
      }
    }
    cells.add(cell.toString().strip());
    return cells;
  }

  /** "Crawler types" to "crawler-types". */
  static String anchor(String title) {
    return title.toLowerCase(java.util.Locale.ROOT).replaceAll("[^a-z0-9]+", "-").replaceAll("^-|-$", "");
  }

  /** The text escaped for HTML, with `code` spans. */
  private static String inline(String text) {
    StringBuilder out = new StringBuilder();
    boolean code = false;
    for (int i = 0; i < text.length(); ++i) {
      char c = text.charAt(i);
      switch (c) {
        case '`' -> {
          out.append(code ? "</code>" : "<code>");
          code = !code;
        }
        case '&' -> out.append("&amp;");
        case '<' -> out.append("&lt;");
        case '>' -> out.append("&gt;");
        case '"' -> out.append("&quot;");
        default -> out.append(c);
      }
    }
    if (code) {
      out.append("</code>");
    }
    return out.toString();
  }
}
