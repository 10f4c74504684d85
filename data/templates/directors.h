<?xml version="1.0" encoding="ISO-8859-1"?>
// Directors report: one headed section per director, the titles listed under it.
// Paragraphs rather than tables: a long report stays quick to lay out.
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
// A report shown a page at a time gets the whole report's figures for its heading.
<xsl:param name="groups" select="count(/thereport/directors)"/>
<xsl:param name="entries" select="count(/thereport/descendant::movies)"/>
// Pages after the first of a report written as one web page leave the heading out.
<xsl:param name="continued" select="0"/>

<xsl:template match="/thereport">
<html>
<head><title>Directors</title>
<style type="text/css">
p.head { background-color: %CATEGORYBACKCOLOR%; color: %CATEGORYFORECOLOR%; font-size: 16pt; font-weight: bold; margin-top: 0px; margin-bottom: 0px; }
p.count { background-color: %CATEGORYBACKCOLOR%; color: %CATEGORYFORECOLOR%; margin-top: 0px; margin-bottom: 8px; }
p.group { background-color: %CATEGORYBACKCOLOR%; color: %CATEGORYFORECOLOR%; font-weight: bold; margin-top: 6px; margin-bottom: 1px; }
p.item { background-color: %SUBITEMBACKCOLOR%; color: %SUBITEMFORECOLOR%; margin-top: 0px; margin-bottom: 1px; margin-left: 16px; }
</style>
</head>
<body bgcolor="%BODYBACKCOLOR%">
<xsl:if test="$continued = 0">
<p class="head">&#160;Movies by director</p>
<p class="count">&#160;<xsl:value-of select="format-number($groups, '#,##0')"/> directors, <xsl:value-of select="format-number($entries, '#,##0')"/> credits</p>
</xsl:if>
// Rows that belong to no director come first, as the catalogue sorts them.
<xsl:if test="movies">
<p class="group">&#160;<i>(no director given)</i></p>
<xsl:apply-templates select="movies"/>
</xsl:if>
<xsl:apply-templates select="directors"/>
</body>
</html>
</xsl:template>

// A group cut between the pages of a long report carries its whole count.
<xsl:template match="directors">
<p class="group">&#160;<xsl:value-of select="name"/><xsl:text> </xsl:text><span style="font-weight: normal">(<xsl:choose><xsl:when test="@count"><xsl:value-of select="format-number(@count, '#,##0')"/></xsl:when><xsl:otherwise><xsl:value-of select="format-number(count(movies), '#,##0')"/></xsl:otherwise></xsl:choose>)</span></p>
<xsl:apply-templates select="movies"/>
</xsl:template>

<xsl:template match="movies">
<p class="item">&#160;<xsl:value-of select="."/></p>
</xsl:template>

</xsl:stylesheet>
