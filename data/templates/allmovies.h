<?xml version="1.0" encoding="ISO-8859-1"?>
// All movies report: one headed block per movie with every value it holds,
// then its cast with their characters and its crew by position.
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>

<xsl:template match="/thereport">
<html>
<head><title>All Movies</title></head>
<body bgcolor="%BODYBACKCOLOR%">
<table width="100%" cellspacing="0" cellpadding="6" bgcolor="%CATEGORYBACKCOLOR%">
<tr><td><font color="%CATEGORYFORECOLOR%" size="+2"><b>All movies</b></font></td>
<td align="right"><font color="%CATEGORYFORECOLOR%"><xsl:value-of select="count(movies)"/> movies</font></td></tr>
</table>
<br/>
<table width="100%" cellspacing="1" cellpadding="3">
<xsl:apply-templates select="movies"/>
</table>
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
<tr><td colspan="2" bgcolor="%CATEGORYBACKCOLOR%"><font color="%CATEGORYFORECOLOR%"><b><xsl:value-of select="title"/></b>
<xsl:if test="string(yearreleased)"><xsl:text> (</xsl:text><xsl:value-of select="yearreleased"/>)</xsl:if></font></td></tr>
<xsl:for-each select="*[position() &lt;= number($columns)][not(self::title or self::yearreleased or self::actors)][string(.)]">
<tr><td width="30%" bgcolor="%SUBITEMBACKCOLOR%"><font color="%SUBITEMFORECOLOR%"><xsl:call-template name="label"/></font></td>
<td><xsl:call-template name="value"/></td></tr>
</xsl:for-each>
<xsl:if test="actors">
<tr><td width="30%" bgcolor="%SUBITEMBACKCOLOR%"><font color="%SUBITEMFORECOLOR%">Cast</font></td>
<td><xsl:for-each select="actors"><xsl:value-of select="."/>
<xsl:if test="string(@character)"><xsl:text> as </xsl:text><i><xsl:value-of select="@character"/></i></xsl:if>
<xsl:if test="position() != last()"><br/></xsl:if></xsl:for-each></td></tr>
</xsl:if>
<xsl:for-each select="*[position() &gt; number($columns)][not(self::actors)]">
<tr><td width="30%" bgcolor="%SUBITEMBACKCOLOR%"><font color="%SUBITEMFORECOLOR%"><xsl:choose>
<xsl:when test="local-name() = '_'">Crew</xsl:when>
<xsl:otherwise><xsl:value-of select="translate(local-name(), '_', '')"/></xsl:otherwise>
</xsl:choose></font></td>
<td><xsl:value-of select="."/></td></tr>
</xsl:for-each>
<tr><td colspan="2"></td></tr>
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
