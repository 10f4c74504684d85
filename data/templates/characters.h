<?xml version="1.0" encoding="ISO-8859-1"?>
// Characters report: one headed section per character, the titles listed under it.
// Colours: category band for the character, sub-item rows for the titles.
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>

<xsl:template match="/thereport">
<html>
<head><title>Characters</title></head>
<body bgcolor="%BODYBACKCOLOR%">
<table width="100%" cellspacing="0" cellpadding="6" bgcolor="%CATEGORYBACKCOLOR%">
<tr><td><font color="%CATEGORYFORECOLOR%" size="+2"><b>Movies by character</b></font></td>
<td align="right"><font color="%CATEGORYFORECOLOR%"><xsl:value-of select="count(characters)"/> characters, <xsl:value-of select="count(descendant::movies)"/> entries</font></td></tr>
</table>
<br/>
<table width="100%" cellspacing="1" cellpadding="4">
// Rows that belong to no character come first, as the catalogue sorts them.
<xsl:if test="movies">
<tr><td bgcolor="%CATEGORYBACKCOLOR%"><font color="%CATEGORYFORECOLOR%"><b><i>(no character given)</i></b></font></td></tr>
<xsl:apply-templates select="movies"/>
</xsl:if>
<xsl:apply-templates select="characters"/>
</table>
</body>
</html>
</xsl:template>

<xsl:template match="characters">
<tr><td bgcolor="%CATEGORYBACKCOLOR%"><font color="%CATEGORYFORECOLOR%"><b><xsl:value-of select="name"/></b>
<xsl:text> </xsl:text>(<xsl:value-of select="count(movies)"/>)</font></td></tr>
<xsl:apply-templates select="movies"/>
</xsl:template>

<xsl:template match="movies">
<tr><td bgcolor="%SUBITEMBACKCOLOR%"><font color="%SUBITEMFORECOLOR%">&#160;&#160;&#160;&#160;<xsl:value-of select="."/></font></td></tr>
</xsl:template>

</xsl:stylesheet>
