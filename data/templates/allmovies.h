<?xml version="1.0" encoding="ISO-8859-1"?>
// All movies report: one headed block per movie with every value it holds,
// then its cast with their characters and its crew by position.
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
// A report shown a page at a time gets the whole report's figures for its heading.
<xsl:param name="entries" select="count(/thereport/movies)"/>
// Pages after the first of a report written as one web page leave the heading out.
<xsl:param name="continued" select="0"/>

<xsl:template match="/thereport">
<html>
<head><title>All Movies</title>
<style type="text/css">
p.head { background-color: %CATEGORYBACKCOLOR%; color: %CATEGORYFORECOLOR%; font-size: 16pt; font-weight: bold; margin-top: 0px; margin-bottom: 0px; }
// Second line of the heading, with the number of movies grouped in thousands (1234 is shown as
// "1,234"). Its top margin and the bottom margin of p.head are both 0, so the two lines join into
// one coloured band; a margin on either would let the body colour show between them. The names
// between percent signs are no CSS colours, so they have to be replaced by real ones before a
// browser reads the page. The same names appear in several rules, so a replacement has to cover
// each occurrence, not just the first.
p.count { background-color: %CATEGORYBACKCOLOR%; color: %CATEGORYFORECOLOR%; margin-top: 0px; margin-bottom: 8px; }
// Title line that starts each movie's block, with the year in brackets only when there is one.
// Vertical margins of neighbouring paragraphs collapse to the larger one, so the gap above a block
// is 10px both after a p.item row (1px) and after the p.count line (8px), not their sum. It uses
// the same category colours as the heading, which sets it apart from the rows below it. Since the
// title and year are shown here, the loop over the columns leaves both out; a further value added
// to this line has to be excluded there too, or it appears twice.
p.movie { background-color: %CATEGORYBACKCOLOR%; color: %CATEGORYFORECOLOR%; font-weight: bold; margin-top: 10px; margin-bottom: 1px; }
// One row for each filled column, one for the whole cast and one for each crew element, 1px apart.
// Which loop prints an element depends on its place among the movie's children: with title,
// yearreleased, genre, uploaded, two actors and Director, "uploaded" has 3 elements before it, so
// $columns is 4. Genre, at place 3, then gets a column row, the actors share the cast row, and
// Director, at place 7, gets a crew row. Without "uploaded" the limit is the number of elements
// that are not actors. An empty column gets no row.
p.item { background-color: %SUBITEMBACKCOLOR%; color: %SUBITEMFORECOLOR%; margin-top: 0px; margin-bottom: 1px; }
</style>
</head>
<body bgcolor="%BODYBACKCOLOR%">
<xsl:if test="$continued = 0">
<p class="head">&#160;All movies</p>
<p class="count">&#160;<xsl:value-of select="format-number($entries, '#,##0')"/> movies</p>
</xsl:if>
<xsl:apply-templates select="movies"/>
</body>
</html>
</xsl:template>

<xsl:template match="movies">
// The catalogue's columns come first and end with "uploaded"; crew elements follow the cast.
<xsl:variable name="columns">
<xsl:choose>
<xsl:when test="uploaded"><xsl:value-of select="count(uploaded/preceding-sibling::*) + 1"/></xsl:when>
<xsl:otherwise><xsl:value-of select="count(*[not(self::actors)])"/></xsl:otherwise>
</xsl:choose>
</xsl:variable>
<p class="movie">&#160;<xsl:value-of select="title"/>
<xsl:if test="string(yearreleased)"><xsl:text> (</xsl:text><xsl:value-of select="yearreleased"/>)</xsl:if></p>
<xsl:for-each select="*[position() &lt;= number($columns)][not(self::title or self::yearreleased or self::actors)][string(.)]">
<p class="item">&#160;<b><xsl:call-template name="label"/>:</b><xsl:text> </xsl:text><xsl:call-template name="value"/></p>
</xsl:for-each>
<xsl:if test="actors">
<p class="item">&#160;<b>Cast:</b><xsl:text> </xsl:text><xsl:for-each select="actors"><xsl:value-of select="."/>
<xsl:if test="string(@character)"><xsl:text> as </xsl:text><i><xsl:value-of select="@character"/></i></xsl:if>
<xsl:if test="position() != last()">; </xsl:if></xsl:for-each></p>
</xsl:if>
<xsl:for-each select="*[position() &gt; number($columns)][not(self::actors)]">
<p class="item">&#160;<b><xsl:call-template name="position"/>:</b><xsl:text> </xsl:text><xsl:value-of select="."/></p>
</xsl:for-each>
</xsl:template>

<xsl:template name="label">
<xsl:variable name="n" select="local-name()"/>
<xsl:choose>
<xsl:when test="$n = 'id'">ID</xsl:when>
<xsl:when test="$n = 'owner'">Owner</xsl:when>
<xsl:when test="$n = 'genre'">Genre</xsl:when>
<xsl:when test="$n = 'presentation'">Presentation</xsl:when>
<xsl:when test="$n = 'movietype'">Movie type</xsl:when>
<xsl:when test="$n = 'studio'">Studio</xsl:when>
<xsl:when test="$n = 'format'">Format</xsl:when>
<xsl:when test="$n = 'runningtime'">Running time</xsl:when>
<xsl:when test="$n = 'plot'">Plot</xsl:when>
<xsl:when test="$n = 'rating'">Rating</xsl:when>
<xsl:when test="$n = 'language'">Language</xsl:when>
<xsl:when test="$n = 'color'">In colour</xsl:when>
<xsl:when test="$n = 'edition'">Edition</xsl:when>
<xsl:when test="$n = 'region'">Region</xsl:when>
<xsl:when test="$n = 'side'">Sides</xsl:when>
<xsl:when test="$n = 'layer'">Layers</xsl:when>
<xsl:when test="$n = 'status'">Status</xsl:when>
<xsl:when test="$n = 'soundcert'">Sound</xsl:when>
<xsl:when test="$n = 'closecaptioning'">Closed captions</xsl:when>
<xsl:when test="$n = 'subtitles'">Subtitles</xsl:when>
<xsl:when test="$n = 'purchasedate'">Purchase date</xsl:when>
<xsl:when test="$n = 'purchaseprice'">Purchase price</xsl:when>
<xsl:when test="$n = 'replacementcost'">Replacement cost</xsl:when>
<xsl:when test="$n = 'purchasecondition'">Purchase condition</xsl:when>
<xsl:when test="$n = 'yourrating'">Your rating</xsl:when>
<xsl:when test="$n = 'website'">Web site</xsl:when>
<xsl:when test="$n = 'additionalinfo'">Notes</xsl:when>
<xsl:when test="$n = 'upc'">UPC</xsl:when>
<xsl:when test="$n = 'frontcoverid'">Front cover</xsl:when>
<xsl:when test="$n = 'backcoverid'">Back cover</xsl:when>
<xsl:when test="$n = 'modified'">Modified</xsl:when>
<xsl:when test="$n = 'uploaded'">Uploaded</xsl:when>
<xsl:otherwise><xsl:value-of select="$n"/></xsl:otherwise>
</xsl:choose>
</xsl:template>

// A crew element is named after its position with blanks and hyphens left out, and says
// the position as stored. Without that (an older report), the positions the catalogue
// starts with are labelled as the user knows them, any other one is split into words
// where a capital letter follows a small one and before "by".
<xsl:template name="position">
<xsl:variable name="n" select="local-name()"/>
<xsl:choose>
<xsl:when test="string(@position)"><xsl:value-of select="@position"/></xsl:when>
<xsl:when test="$n = '_'">Crew</xsl:when>
<xsl:when test="$n = 'CoDirector'">Co-Director</xsl:when>
<xsl:when test="$n = 'AssistantDirector'">Assistant Director</xsl:when>
<xsl:when test="$n = 'CoProducer'">Co-Producer</xsl:when>
<xsl:when test="$n = 'AssistantProducer'">Assistant Producer</xsl:when>
<xsl:when test="$n = 'ExecutiveProducer'">Executive Producer</xsl:when>
<xsl:when test="$n = 'CoExecutiveProducer'">Co-Executive Producer</xsl:when>
<xsl:when test="$n = 'AssistantExecutiveProducer'">Assistant Executive Producer</xsl:when>
<xsl:when test="$n = 'Teleplayby'">Teleplay by</xsl:when>
<xsl:when test="$n = 'Screenplayby'">Screenplay by</xsl:when>
<xsl:when test="$n = 'Storyby'">Story by</xsl:when>
<xsl:otherwise>
<xsl:variable name="t" select="translate($n, '_', '')"/>
<xsl:variable name="by" select="string-length($t) &gt; 2 and substring($t, string-length($t) - 1) = 'by'"/>
<xsl:call-template name="words"><xsl:with-param name="text" select="substring($t, 1, string-length($t) - 2 * $by)"/></xsl:call-template>
<xsl:if test="$by"><xsl:text> by</xsl:text></xsl:if>
</xsl:otherwise>
</xsl:choose>
</xsl:template>

<xsl:template name="words">
<xsl:param name="text"/>
<xsl:param name="previous" select="''"/>
<xsl:if test="$text != ''">
<xsl:variable name="c" select="substring($text, 1, 1)"/>
<xsl:if test="$previous != '' and contains('abcdefghijklmnopqrstuvwxyz', $previous) and contains('ABCDEFGHIJKLMNOPQRSTUVWXYZ', $c)"><xsl:text> </xsl:text></xsl:if>
<xsl:value-of select="$c"/>
<xsl:call-template name="words"><xsl:with-param name="text" select="substring($text, 2)"/><xsl:with-param name="previous" select="$c"/></xsl:call-template>
</xsl:if>
</xsl:template>

<xsl:template name="value">
<xsl:variable name="n" select="local-name()"/>
<xsl:choose>
<xsl:when test="$n = 'status' and . = '1'">In Library</xsl:when>
<xsl:when test="$n = 'status' and . = '0'">Borrowed</xsl:when>
<xsl:when test="$n = 'status' and . = '-1'">Ordered</xsl:when>
<xsl:when test="$n = 'status' and . = '-2'">Desired</xsl:when>
<xsl:when test=". = 'True'">Yes</xsl:when>
<xsl:when test=". = 'False'">No</xsl:when>
<xsl:otherwise><xsl:value-of select="."/></xsl:otherwise>
</xsl:choose>
</xsl:template>

</xsl:stylesheet>
